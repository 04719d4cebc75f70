/*
 * Holds the English and Russian wording of the viewers' field names and status texts, and the
 * display names of the GOST public-key, signature and digest algorithms. viewText finds a text by
 * using its enumerator as an index into a table, and a compile-time check ties that table's order
 * to ViewText. gostAlgorithmName searches a second table by dotted OID. Both lookups pick the
 * Russian column only for messages::LanguageRussian and the English one for every other language
 * value.
 */
#include "core/ViewTexts.h"

#include <cstddef>

#include "messages/LanguageIndex.h"

namespace zv::core {
namespace {

// One row per ViewText; id is read only by inOrder, which checks the row's position at compile
// time.
struct Entry {
    ViewText id;
    const char16_t* english;
    const char16_t* russian;
};

// Rows must stay in ViewText's order with none missing, because viewText indexes by enumerator.
// The Critical text starts with a space because it is appended directly after an extension's name.
constexpr Entry kTexts[] = {
    {ViewText::Subject, u"Subject", u"Субъект"},
    {ViewText::Issuer, u"Issuer", u"Издатель"},
    {ViewText::ValidFrom, u"Valid from", u"Действителен с"},
    {ViewText::ValidTo, u"Valid to", u"Действителен по"},
    {ViewText::SerialNumber, u"Serial number", u"Серийный номер"},
    {ViewText::PublicKeyAlgorithm, u"Public key algorithm", u"Алгоритм открытого ключа"},
    {ViewText::SignatureAlgorithm, u"Signature algorithm", u"Алгоритм подписи"},
    {ViewText::Inn, u"INN", u"ИНН"},
    {ViewText::LegalEntityInn, u"INN of the legal entity", u"ИНН ЮЛ"},
    {ViewText::Ogrn, u"OGRN", u"ОГРН"},
    {ViewText::Ogrnip, u"OGRNIP", u"ОГРНИП"},
    {ViewText::Snils, u"SNILS", u"СНИЛС"},
    {ViewText::KeyUsage, u"Key usage", u"Использование ключа"},
    {ViewText::Version, u"Version", u"Версия"},
    {ViewText::PublicKey, u"Public key", u"Открытый ключ"},
    {ViewText::Thumbprint, u"Thumbprint", u"Отпечаток"},
    {ViewText::Critical, u" (critical)", u" (критическое)"},
    {ViewText::Time, u"Time (UTC)", u"Время (UTC)"},
    {ViewText::TsaName, u"Time-stamp authority", u"Служба штампов времени"},
    {ViewText::Policy, u"Policy", u"Политика"},
    {ViewText::HashAlgorithm, u"Hash algorithm", u"Алгоритм хэширования"},
    {ViewText::Accuracy, u"Accuracy", u"Точность"},
    {ViewText::Nonce, u"Nonce", u"Случайное число"},
    {ViewText::Unreadable, u"<cannot be read>", u"<не удаётся прочитать>"},
    {ViewText::StatusOk, u"This certificate is OK.", u"Этот сертификат действителен."},
    {ViewText::StatusRevoked, u"This certificate has been revoked by its certification authority.",
     u"Этот сертификат отозван центром сертификации."},
    {ViewText::StatusNotTimeValid, u"This certificate has expired or is not yet valid.",
     u"Срок действия этого сертификата истёк или ещё не наступил."},
    {ViewText::StatusNotTimeNested, u"The validity period of this certificate is outside that of its issuer.",
     u"Срок действия этого сертификата выходит за срок действия сертификата издателя."},
    {ViewText::StatusBadSignature, u"The signature of this certificate is not valid.",
     u"Подпись этого сертификата недействительна."},
    {ViewText::StatusUntrustedRoot, u"This root certificate is not trusted: it is not in the trusted root store.",
     u"Этот корневой сертификат не является доверенным: его нет в хранилище доверенных корневых сертификатов."},
    {ViewText::StatusPartialChain, u"The issuer of this certificate could not be found.",
     u"Не удаётся найти издателя этого сертификата."},
    {ViewText::StatusCyclic, u"The certificate path is cyclic.", u"Путь сертификации замкнут в цикл."},
    {ViewText::StatusNotValidForUsage, u"This certificate is not valid for this purpose.",
     u"Этот сертификат не предназначен для этой цели."},
    {ViewText::StatusBadConstraints, u"This certificate has an invalid extension or constraint.",
     u"Этот сертификат содержит недопустимое расширение или ограничение."},
    {ViewText::StatusWeakSignature, u"This certificate is signed with a weak algorithm.",
     u"Этот сертификат подписан ненадёжным алгоритмом."},
    {ViewText::StatusRevocationUnknown, u"The revocation status of this certificate could not be checked.",
     u"Не удаётся проверить, не отозван ли этот сертификат."},
    {ViewText::StatusRevocationOffline,
     u"The revocation status of this certificate could not be checked: the revocation server is offline.",
     u"Не удаётся проверить, не отозван ли этот сертификат: сервер отзыва недоступен."},
    {ViewText::StatusNoPath, u"The certificate path could not be built.", u"Не удаётся построить путь сертификации."},
};

// Fails when any row's id differs from its index, or when the row count differs from StatusNoPath
// + 1. An enumerator added without a row, or a row out of place, therefore stops the build instead
// of shifting every later text. This relies on StatusNoPath staying the last enumerator.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
    }
    return std::size(kTexts) == static_cast<std::size_t>(ViewText::StatusNoPath) + 1;
}
static_assert(inOrder(), "one entry per text, in the enumeration's order");

struct Algorithm {
    std::string_view oid;
    const char16_t* english;
    const char16_t* russian;
};

// Matched by exact string comparison, so any difference in the dotted text, such as a trailing
// dot, yields no name.
constexpr Algorithm kGostAlgorithms[] = {
    {"1.2.643.2.2.19", u"GOST R 34.10-2001", u"ГОСТ Р 34.10-2001"},
    {"1.2.643.7.1.1.1.1", u"GOST R 34.10-2012 256-bit", u"ГОСТ Р 34.10-2012 256 бит"},
    {"1.2.643.7.1.1.1.2", u"GOST R 34.10-2012 512-bit", u"ГОСТ Р 34.10-2012 512 бит"},
    {"1.2.643.2.2.3", u"GOST R 34.11-94 with GOST R 34.10-2001", u"ГОСТ Р 34.11-94 с ГОСТ Р 34.10-2001"},
    {"1.2.643.7.1.1.3.2", u"GOST R 34.11-2012 with GOST R 34.10-2012 256-bit",
     u"ГОСТ Р 34.11-2012 с ГОСТ Р 34.10-2012 256 бит"},
    {"1.2.643.7.1.1.3.3", u"GOST R 34.11-2012 with GOST R 34.10-2012 512-bit",
     u"ГОСТ Р 34.11-2012 с ГОСТ Р 34.10-2012 512 бит"},
    {"1.2.643.2.2.9", u"GOST R 34.11-94", u"ГОСТ Р 34.11-94"},
    {"1.2.643.7.1.1.2.2", u"GOST R 34.11-2012 256-bit", u"ГОСТ Р 34.11-2012 256 бит"},
    {"1.2.643.7.1.1.2.3", u"GOST R 34.11-2012 512-bit", u"ГОСТ Р 34.11-2012 512 бит"},
};

// Any value other than LanguageRussian, including unknown or negative ones, selects English.
bool russian(std::int32_t language) { return language == messages::LanguageRussian; }

}  // namespace

// There is no bounds check: text must be a real ViewText enumerator, and the static_assert above
// guarantees each of those has a row.
const char16_t* viewText(ViewText text, std::int32_t language) {
    const Entry& entry = kTexts[static_cast<std::size_t>(text)];
    return russian(language) ? entry.russian : entry.english;
}

// A linear search over the rows; the first match is copied into a new string. An OID not in the
// table gives an empty string rather than the OID itself.
std::u16string gostAlgorithmName(std::string_view oid, std::int32_t language) {
    for (const Algorithm& algorithm : kGostAlgorithms) {
        if (algorithm.oid == oid) return russian(language) ? algorithm.russian : algorithm.english;
    }
    return {};
}

}  // namespace zv::core
