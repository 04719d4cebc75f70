// The certificate description lines of the statutory appearance, through
// IPdfCore, for the test PKI's qualified-profile certificates and for
// certificates made here with exactly the fields a case needs.

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "VerifyTestSupport.h"
#include "core/Settings.h"
#include "registry/Hive.h"
#include "registry/ValueData.h"

namespace verifytest {
namespace {

using zv::pki::Certificate;

// One subject attribute, given by OID or short name; sameRdn adds it to the previous relative
// distinguished name instead of starting a new one.
struct Attribute {
    const char* oid;
    std::string value;
    bool sameRdn = false;  // joins the previous relative name
};

// Defaults: serial 01 and one year of validity.
struct Made {
    Bytes serial{0x01};
    std::vector<Attribute> subject;
    const char* notBefore = "20240305003000Z";
    const char* notAfter = "20250305003000Z";
};

// A self-issued certificate with exactly these fields (key and signature
// do not matter to the texts).
Certificate make(const Made& m) {
    // A single P-256 key is made at the first call and reused for every certificate.
    static EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    BIGNUM* bn = BN_bin2bn(m.serial.data(), static_cast<int>(m.serial.size()), nullptr);
    // The serial octets are read as an unsigned big-endian number, so 80 01 yields an INTEGER
    // whose DER gains a leading 00.
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    X509_NAME* name = X509_get_subject_name(x);
    for (const Attribute& a : m.subject) {
        // loc -1 appends the entry; set -1 joins it to the previous relative name, while 0 starts
        // a new one.
        X509_NAME_add_entry_by_txt(name, a.oid, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(a.value.data()),
                                   static_cast<int>(a.value.size()), -1, a.sameRdn ? -1 : 0);
    }
    X509_NAME* issuer = X509_NAME_new();
    // Every made certificate has the same one-CN issuer.
    X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Выпускающий УЦ"),
                               -1, -1, 0);
    X509_set_issuer_name(x, issuer);
    X509_NAME_free(issuer);
    ASN1_TIME_set_string(X509_getm_notBefore(x), m.notBefore);
    ASN1_TIME_set_string(X509_getm_notAfter(x), m.notAfter);
    X509_set_pubkey(x, key);
    X509_sign(x, key, EVP_sha256());
    unsigned char* der = nullptr;
    const int len = i2d_X509(x, &der);
    const Bytes bytes(der, der + len);
    OPENSSL_free(der);
    X509_free(x);
    return Certificate::decode(bytes);
}

// A legal entity's subject (10-digit legal-entity INN, OGRN).
std::vector<Attribute> legalEntity(const std::string& organisation, const std::string& givenName = "Иван Петрович") {
    std::vector<Attribute> subject{{"2.5.4.10", organisation}, {"2.5.4.12", "Директор"}, {"2.5.4.4", "Смирнов"}};
    if (!givenName.empty()) subject.push_back({"2.5.4.42", givenName});
    subject.push_back({"2.5.4.3", "Общество"});
    subject.push_back({"1.2.643.100.4", "7701234567"});
    subject.push_back({"1.2.643.100.1", "1027700132195"});
    return subject;
}

class CertificateText : public VerifySandbox {
protected:
    // Writes the current user's bShowFullCompanyInfo DWORD under the product key; with 1 a legal
    // entity's owner line becomes organisation, then title and name.
    static void showFullCompanyInfo(std::uint32_t value) {
        namespace reg = zv::registry;
        reg::Hive::open(reg::HiveId::CurrentUser, reg::Access::Write)
            .setValue(zv::core::kProductKey, u"bShowFullCompanyInfo", reg::type::kDword, reg::dwordData(value));
    }

    // The output starts as "untouched"; on failure it must keep that value, and nullopt is
    // returned.
    static std::optional<std::u16string> text(const Certificate& cert, const char* field) {
        Zarvena::CWStringProxy out(u"untouched");
        if (!core().GetCertificateText(cert.handle(), field, &out)) {
            EXPECT_EQ(out.str(), u"untouched");
            return std::nullopt;
        }
        return out.str();
    }

    static Certificate pki(const std::string& name) { return Certificate::decode(pkiBytes(name + ".cer")); }
};

TEST_F(CertificateText, OwnerOfTheTestPkiCertificates) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> setting;
        std::u16string owner;
    };
    const Case cases[] = {
        {"ee-legal", std::nullopt, u"Владелец: Волков Андрей Николаевич"},
        {"ee-legal", 0, u"Владелец: Волков Андрей Николаевич"},
        {"ee-legal", 1, u"Владелец: ООО \"Ромашка\"\nГенеральный директор Волков Андрей Николаевич"},
        {"ee-inn00", 1, u"Владелец: ЗАО \"Лютик\"\nДиректор Лебедев Максим Олегович"},
        {"ee-ip", 1, u"Владелец: ИП Козлов Виктор Сергеевич"},
        {"ee-2012-256", 1, u"Владелец: Иванов Иван Иванович"},
    };
    // The setting stays in the hive from case to case; with none written yet, the owner line is
    // the same as with 0.
    for (const Case& c : cases) {
        if (c.setting) showFullCompanyInfo(*c.setting);
        EXPECT_EQ(text(pki(c.name), "CN"), c.owner) << c.name;
    }
}

TEST_F(CertificateText, OwnerRules) {
    showFullCompanyInfo(1);
    struct Case {
        const char* what;
        std::vector<Attribute> subject;
        std::u16string owner;
    };
    std::vector<Attribute> personalInn{{"2.5.4.4", "Смирнов"},
                                       {"2.5.4.42", "Иван"},
                                       {"2.5.4.3", "Смирнов Иван"},
                                       {"1.2.643.3.131.1.1", "771000000022"},
                                       {"1.2.643.100.1", "1027700132195"}};
    std::vector<Attribute> ogrnip = legalEntity("ООО \"Ромашка\"");
    ogrnip.push_back({"1.2.643.100.5", "304770000123456"});
    const Case cases[] = {
        {"doubled quotes made single", legalEntity("\"Рога\" и \"Копыта\""),
         u"Владелец: \"Рога\" и \"Копыта\"\nДиректор Смирнов Иван Петрович"},
        {"a quoted comma cuts the value", legalEntity("ООО \"Рога, копыта\""),
         u"Владелец: ООО \"Рог\nДиректор Смирнов Иван Петрович"},
        {"no given name", legalEntity("ООО \"Ромашка\"", ""), u"Владелец: Общество"},
        {"12-digit INN not beginning with 00", personalInn, u"Владелец: Смирнов Иван"},
        {"OGRNIP present", ogrnip, u"Владелец: Общество"},
    };
    // With full company info on, a subject without a given name, with a 12-digit personal INN or
    // with an OGRNIP (1.2.643.100.5) falls back to the CN as owner.
    for (const Case& c : cases) EXPECT_EQ(text(make({{0x01}, c.subject}), "CN"), c.owner) << c.what;
}

TEST_F(CertificateText, SubjectIssuerValiditySerial) {
    const Certificate legal = pki("ee-legal");
    EXPECT_EQ(text(legal, "DN"),
              u"Субъект: C=RU, S=77 г. Москва, L=г. Москва, STREET=\"ул. Тверская, д. 1\", O=\"ООО \"\"Ромашка\"\"\", "
              u"T=Генеральный директор, SN=Волков, G=Андрей Николаевич, CN=\"ООО \"\"Ромашка\"\"\", "
              u"E=ee-legal@example.test, ИНН ЮЛ=7701234567, ОГРН=1027700132195, ИНН=771000000134, СНИЛС=11223344513");
    EXPECT_EQ(text(legal, "Issuer"), u"Поставщик: Тестовый УЦ");
    const std::string serial = TestPki::value("ZV_PKI_EE_LEGAL_SERIAL");
    // The serial of ee-legal comes from the test PKI's own values.
    EXPECT_EQ(text(legal, "SerialNumber"), u"Сертификат: " + std::u16string(serial.begin(), serial.end()));

    Made m;
    m.serial = {0x0A, 0x02, 0x01};
    m.subject = {{"CN", "Один"}, {"O", "Два", true}};
    const Certificate made = make(m);
    // Serial octets 0A 02 01 are printed as uppercase hex with no separators.
    EXPECT_EQ(text(made, "SerialNumber"), u"Сертификат: 0A0201");
    // Both dates are printed as day.month.year.
    EXPECT_EQ(text(made, "ValidityPeriod"), u"Действителен: с 05.03.2024 до 05.03.2025");
    // One relative name holding two values (DER orders them by encoding).
    EXPECT_EQ(text(made, "DN"), u"Субъект: O=Два CN=Один");
    EXPECT_EQ(text(made, "Issuer"), u"Поставщик: Выпускающий УЦ");

    m.serial = {0x80, 0x01};  // the sign octet of the encoding is kept
    EXPECT_EQ(text(make(m), "SerialNumber"), u"Сертификат: 008001");
    m.subject.clear();
    // An empty subject gives the <BAD_DNAME> placeholder.
    EXPECT_EQ(text(make(m), "DN"), u"Субъект: <BAD_DNAME>");
}

TEST_F(CertificateText, FieldNamesAreExact) {
    const Certificate cert = pki("ee-2012-256");
    // Field names match whole and case-sensitively: lower or mixed case, empty, a prefix and a
    // trailing space all fail and leave the output as it was.
    for (const char* field : {"cn", "Cn", "dn", "", "Serial", "SerialNumber "})
        EXPECT_EQ(text(cert, field), std::nullopt) << field;
    Zarvena::CWStringProxy out(u"untouched");
    // A null certificate handle fails the same way.
    EXPECT_FALSE(core().GetCertificateText(nullptr, "CN", &out));
    EXPECT_EQ(out.str(), u"untouched");
}

}  // namespace
}  // namespace verifytest
