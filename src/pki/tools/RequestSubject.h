#pragma once

#include <optional>
#include <stdexcept>
#include <string>

typedef struct X509_name_st X509_NAME;

namespace zv::pki {

// The subject of a certificate request, with the attributes of a qualified
// certificate. Texts are UTF-8; absent attributes stay out of the name.
struct RequestSubject {
    std::string commonName;
    std::optional<std::string> organisation, organisationUnit, title, email, street, locality, region;
    std::string country = "RU";
    std::optional<std::string> inn, ogrn, ogrnip, snils;
};

// A subject value in a form no authority accepts.
class BadSubject : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Checks the forms: a non-empty common name; texts valid UTF-8 without
// control characters; INN of 10 or 12 digits, OGRN of 13, OGRNIP of 15,
// SNILS of 11; not both OGRN and OGRNIP; a two-letter country code
// (upper-cased here); an ASCII e-mail address with one '@'. Throws BadSubject.
void checkSubject(RequestSubject& subject);

// The X.509 name of a checked subject: numbers as NumericString, the country
// as PrintableString, the e-mail address as IA5String, the rest as
// UTF8String. The caller frees it. Throws OpenSslError.
X509_NAME* subjectName(const RequestSubject& subject);

}  // namespace zv::pki
