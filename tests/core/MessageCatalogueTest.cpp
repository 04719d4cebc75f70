/*
 * Pins the message catalogue down completely. Every known code must give its exact English and
 * Russian text, and every other code below 1000 must give the default text. The current language
 * is process-wide: messageText without a language follows setLanguageIndex, and any value other
 * than Russian reads as English. errorReport joins a catalogue text with a system error code and
 * that code's description. It can take its own language without touching the process-wide one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/LanguageIndex.h"
#include "messages/MessageCatalogue.h"
#include "zvlib/SystemErrorText.h"
#include "zvlib/TextCodec.h"

namespace {

using zv::messages::errorReport;
using zv::messages::LanguageEnglish;
using zv::messages::languageIndex;
using zv::messages::LanguageRussian;
using zv::messages::messageText;
using zv::messages::setLanguageIndex;

// One catalogue entry: its code and the exact text for each language.
struct Expected {
    std::uint32_t code;
    const char16_t* english;
    const char16_t* russian;
};

// The whole catalogue as the product fixes it, typed in independently of the
// catalogue's own table: a changed letter, space or line break fails below.
// clang-format off
const Expected kExpected[] = {
    {0, u"English", u"Русский"},
    {1, u"Zarvena PDF", u"Зарвена PDF"},
    {2, u"ZarvenaPDF", u"ZarvenaPDF"},
    {3, u"File name: ZarvenaPDF.api\nVersion: 2.0\nCompany: Zarvena\nDescription:\nThe Zarvena PDF plug-in allows to use a digital signature under the GOST algorithms.", u"Имя файла: ZarvenaPDF.api\nВерсия: 2.0\nКомпания: Зарвена\nОписание:\nПрограммный модуль \"Зарвена PDF\" предназначен для создания и проверки ЭП на основе алгоритмов ГОСТ."},
    {249, u"Русский", u"Русский"},
    {250, u"English", u"English"},
    {100, u"A memory allocation error.\nSigning was aborted.", u"Внутренняя ошибка работы с памятью.\nПроцесс подписи прерван."},
    {102, u"A certificate algorithm must be GOST R 34.10-2001, GOST R 34.10-2012 256 or GOST R 34.10-2012 512 only.", u"Допускаются сертификаты только на основе алгоритмов ГОСТ 34.10-2001, ГОСТ Р 34.10-2012 256 или ГОСТ Р 34.10-2012 512."},
    {103, u"A private key container access is fail.", u"Не удалось получить доступ к контейнеру с закрытым ключом."},
    {104, u"Can't create hash data.", u"Не удалось вычислить значение хэш-функции."},
    {105, u"Error: Can't convert system time.", u"Ошибка преобразования времени."},
    {106, u"Can't get signature length.", u"Невозможно определить длину подписи."},
    {107, u"Size of signature is too long.", u"Длина подписи превышает допустимый размер."},
    {108, u"Can't get signature length.\nA keyset is not defined.", u"Невозможно определить длину подписи.\nНе определен набор ключей."},
    {109, u"Can't get signature length.\nCannot find the certificate and private key.", u"Невозможно определить длину подписи.\nНе найден сертификат и закрытый ключ."},
    {110, u"Can't get a signature.", u"Невозможно вычислить подпись."},
    {111, u"Error: A certificate context wasn't created.", u"Ошибка при создании контекста сертификата."},
    {112, u"There is no PDF document loaded in Acrobat.", u"Не открыт PDF файл."},
    {113, u"There is no PDF document handler loaded in Acrobat.", u"Не загружен заголовок PDF файла."},
    {114, u"A store of certificates wasn't openned.\nSigning was aborted.", u"Не удалось открыть харнилище сертификатов.\nПроцесс подписи прерван."},
    {115, u"A store of certificates wasn't created.\nSigning was aborted.", u"Не удалось создать хранилище сертификатов.\nПроцесс подписи прерван."},
    {116, u"A certificate wasn't selected.\nSigning was aborted.", u"Сертификат не выбран.\nПроцесс подписи прерван."},
    {117, u"The certificate wasn't found.", u"Сертификат не найден."},
    {118, u"The certificate is incorrect.", u"Некорректный сертификат."},
    {119, u"Signature isn't PKCS1 format.\nSigning was aborted.", u"Подпись не удовлетворяет формату PKCS1.\nПроцесс подписи прерван."},
    {120, u"A parameter had an incorrect value.", u"Значение параметра задано неправильно."},
    {121, u"A validation error.", u"Ошибка при проверке подписи."},
    {122, u"Signature validity is UNKNOWN.", u"Действительность подписи НЕ УСТАНОВЛЕНА."},
    {123, u"A validation information structure is fail.", u"Результат проверки содержит ошибочные данные."},
    {124, u"A TSP service wasn't selected.", u"Не выбрана служба TSP."},
    {125, u"A cryptographic message wasn't opened for decoding.", u"Не удалось открыть криптографическое сообщение."},
    {126, u"Signature weren't added to a cryptographic message.", u"Не удалось добавить подпись в криптографическое сообщение."},
    {127, u"Сontents weren't added to a cryptographic message.", u"Не удалось заполнить криптографическое сообщение."},
    {128, u"Verification of signed message is fail.", u"Не удалось определить результат проверки подписи."},
    {130, u"An error occurred when adding an image to the signature appearance.", u"Возникла ошибка при добавлении изображения в подпись."},
    {131, u"Time stamp value is incorrect.", u"Некорректное значение штампа времени."},
    {132, u"Internal error with threading function.", u"Внутренния ошибка при вызове потоковой функции."},
    {133, u"Internal IPC error.", u"Внутренния ошибка при межпроцессном взаимодействии."},
    {200, u"Select a certificate", u"Выберите сертификат"},
    {201, u"Cancel", u"Отмена"},
    {202, u"Select...", u"Выбрать..."},
    {203, u"To add timestamp on signature", u"Добавить штамп времени на подпись"},
    {204, u"TSP service:", u"Служба TSP:"},
    {205, u"To add proof attributes", u"Добавить доказательства подлинности"},
    {206, u"Visualization of the signature in accordance with federal law №63", u"Визуализация подписи в соответствии с 63-ФЗ"},
    {207, u"The logo file:", u"Логотип:"},
    {208, u"Change...", u"Изменить..."},
    {209, u"Edit TSP service...", u"Изменить службу TSP..."},
    {210, u"Signature Validation Status", u"Результат проверки подписи"},
    {211, u"Subject", u"Субъект"},
    {212, u"Issuer", u"Поставщик"},
    {213, u"Valid to", u"Действителен по"},
    {214, u"Valid from", u"Действителен c"},
    {215, u"Signature Properties", u"Параметры подписи"},
    {216, u"Validity Summary", u"Сводка проверки на действительность"},
    {217, u"Additional Information", u"Дополнительная информация"},
    {218, u"Document Versioning", u"Контроль версий документов"},
    {219, u"Signed by:", u"Подписал(а):"},
    {220, u"Signing time is from the clock on the signer's computer.", u"Дата и время создания подписи взяты с часов на компьютере подписанта."},
    {221, u"Signature is timestamped.\nTimestamps are signed just as documents are signed. For a timestamp signature to be valid you must have trusted  the Timestamp Authority that signed the timestamp. Click Show Timestamp to view details regarding verification of the timestamp signature.", u"Подпись содержит штамп времени.\nШтамп времени подписывается так же, как документ. Чтобы подпись штампа времени была действительна, необходимо, чтобы вы объявили надежным орган, проставляющий штампы времени. Чтобы узнать подробнее о проверке подписи штампа времени, выберите \"Показать штамп времени\"."},
    {222, u"Show Timestamp...", u"Показать штамп времени..."},
    {223, u"Signing Time:", u"Время подписи:"},
    {224, u"Reason:", u"Причина:"},
    {225, u"Location:", u"Расположение:"},
    {226, u"Signer's Contact Information:", u"Контактная информация подписанта:"},
    {227, u"Document Revision", u"Редакция документа"},
    {228, u"For integrity purposes, you should always validate what was signed by viewing the signed version of the document. This is not necessary when you are viewing the final version of a document.", u"По соображениям целостности следует всегда проверять, что именно подписано, просматривая подписанную версию документа. Если вы просматриваете окончательную версию документа, это не обязательно."},
    {229, u"Show Certificate...", u"Показать сертификат..."},
    {230, u"Click \"Show Certificate\" for more information about the signer's certificate and its validity details, or to change the trust settings for the certificate or an issuer certificate.", u"Для получения дополнительной информации о сертификате подписанта и его действительности выберите \"Показать сертификат\" или измените параметры надежности для сертификата эмитента."},
    {231, u"View Signed Version...", u"Просмотреть подписанную версию..."},
    {232, u"Validate Signature", u"Подтвердить подпись"},
    {233, u"Close", u"Закрыть"},
    {234, u"Not avalible", u"Отсутствует"},
    {235, u"not defined", u"не определено"},
    {243, u"Validation error: ", u"Ошибка при проверке: "},
    {245, u"Product version: ", u"Версия продукта: "},
    {248, u"Language ", u"Язык "},
    {300, u"Signature is ", u"Подпись "},
    {301, u"VALID", u"ДЕЙСТВИТЕЛЬНА"},
    {302, u"INVALID", u"НЕДЕЙСТВИТЕЛЬНА"},
    {303, u"UNKNOWN", u"НЕОПРЕДЕЛЕНА"},
    {304, u"Signed by ", u"Подписант "},
    {305, u"UNKNOWN person", u"НЕИЗВЕСТНЫЙ субъект"},
    {306, u"The Document has been altered or corrupted since the Signature was applied.", u"Документ был изменен или поврежден после подписания."},
    {307, u"The Document has not been modified since this signature was applied.", u"Документ не изменен с момента подписания."},
    {308, u"The revision of the document that was covered by this signature has not been altered. However, there have been subsequent changes to the document.", u"Редакция документа с данной подписью не была изменена. Однако в сам документ были внесены изменения."},
    {309, u"", u""},
    {310, u"Click \"Signature Properties\" and then click \"View Signed Version\" to see what is covered by this signature.", u"Выберите \"Параметры подписи\" и \"Просмотреть подписанную версию\", чтобы увидеть, на какую часть документа распространяется подпись."},
    {311, u"The digital signature is based on the GOST algorithm.", u"Подпись основана на алгоритмах ГОСТ."},
    {312, u"Path validation checks were successful.", u"Проверка пути завершена успешно."},
    {313, u"The signature was made in CADES BES format.", u"Подпись сделана в формате CADES BES."},
    {314, u"The signature was made in CADES-T format.", u"Подпись содержит штамп времени на подпись."},
    {315, u"The signature was made in CAdES-X Long Type 1 format.", u"Подпись содержит штамп времени на подпись и доказательства подлинности."},
    {400, u"Validity of signature digest could not be determined because of error.", u"Целостность документа не определена из-за ошибки."},
    {401, u"Validity of signature digest could not be determined because all bytes are not ready.", u"Целостность документа не определена, так как не все данные готовы для проверки."},
    {402, u"Validation of signature digest has been attempted, but there were errors that meant the signature could not be validated, with the conclusion that the result is invalid.", u"Целостность документа считается поврежденной из-за ошибки при проверке."},
    {403, u"Validity for this digest is not used.", u"Проверка целостности документа не требуется."},
    {404, u"The signature was just signed, so it is implicitly valid.", u"Целостность документа проверена успешно."},
    {405, u"The signature document digest is invalid.", u"Целостность документа повреждена."},
    {406, u"The signature document digest is valid.", u"Целостность документа подтверждена."},
    {407, u"The integrity of the document that was signed has not yet been verified.", u"Целостность документа ещё не проверена."},
    {408, u"The certificate is untrusted.", u"Сертификат ненадежный."},
    {409, u"The certificate is trusted.", u"Сертификат является доверенным."},
    {410, u"The certificate is trusted.", u"Сертификат является доверенным."},
    {411, u"The signature field is unsigned.", u"Поле для подписи еще не подписано."},
    {412, u"Signature not validated.", u"Подпись неопределена."},
    {413, u"Signature is failed validation.", u"Подпись недействительна."},
    {414, u"Signature is valid.", u"Подпись действительна."},
    {415, u"Signature is valid.", u"Подпись действительна."},
    {416, u"An identity validation could not determine because of error.", u"Статус подписавшего неопределен из-за ошибки."},
    {417, u"A problem with a certificate or the chain.", u"Проблемы с проверкой сертификата и/или его цепочки."},
    {418, u"A validity period problem with a certificate or the chain.", u"Превышен допустимый интервал времени проверки сертификата."},
    {419, u"A certificate has an untrusted root certificate.", u"Корневой сертификат является ненадежным."},
    {420, u"Could not build a certificate chain up to a self-signed root certificate.", u"Ошибка при проверке цепочки от сертификата до корневого сертификата."},
    {421, u"A certificate chain has exceeded the specified length restriction.", u"Цепочка сертификатов превышает допустимую длину."},
    {422, u"One of the certificates in the chain has an unrecognized critical extension.", u"Один из сертификатов в цепочке содержит ненадежные элементы."},
    {423, u"The certificate was revoked.", u"Сертификат является отозванным."},
    {424, u"Revocation checking was not performed because of trouble.", u"Проверка сертификата на отзыв не удалась из-за ошибки."},
    {425, u"Certificate doesn't base on GOST algorithm.", u"Сертификат не поддерживает алгоритмы ГОСТ."},
    {426, u"Signature is that of currently logged in user.", u"Документ подписан текущим пользователем."},
    {427, u"Path validation checks were successful. Revocation checking was performed.", u"Проверка пути завершена успешно. Сертификат не содержится в списке отозванных сертификатов."},
    {428, u"The signer's certificate has not yet been verified.", u"Сертификат ещё не проверен."},
};
// clang-format on

constexpr const char16_t* kUnknownEnglish = u"Unknown message.";
// These are what both lookups give for any code that is missing from kExpected.
constexpr const char16_t* kUnknownRussian = u"Неизвестное сообщение.";

// Every test leaves the process-wide language as it found it.
class MessageCatalogueTest : public ::testing::Test {
protected:
    // Saves the language so that tests calling setLanguageIndex cannot leak it into later tests.
    void SetUp() override { saved_ = languageIndex(); }
    // Restores the saved language even when the test body failed.
    void TearDown() override { setLanguageIndex(saved_); }

private:
    // Overwritten in SetUp before any use.
    std::int32_t saved_ = LanguageEnglish;
};

// Looks up every code with an explicit language, so the process-wide setting plays no part here.
TEST_F(MessageCatalogueTest, EveryEntryHasItsExactTextsInBothLanguages) {
    // The count guards the table itself: a dropped or duplicated row changes it from 122 and stops
    // the test before the loop.
    ASSERT_EQ(std::size(kExpected), 122u);
    for (const Expected& e : kExpected) {
        // The trace names the code, because the two comparisons below do not.
        SCOPED_TRACE("code " + std::to_string(e.code));
        // Each lookup result is copied into a u16string so that EXPECT_EQ compares text rather
        // than pointers.
        EXPECT_EQ(std::u16string(messageText(e.code, LanguageEnglish)), e.english);
        EXPECT_EQ(std::u16string(messageText(e.code, LanguageRussian)), e.russian);
    }
}

// Covers every code from 0 to 999 that kExpected does not list, plus two fixed probes.
TEST_F(MessageCatalogueTest, CodesOutsideTheCatalogueGiveTheDefaultEntry) {
    // Linear search over the table; the loop below makes at most 1000 calls.
    const auto known = [](std::uint32_t code) {
        return std::any_of(std::begin(kExpected), std::end(kExpected),
                           [code](const Expected& e) { return e.code == code; });
    };
    for (std::uint32_t code = 0; code < 1000; ++code) {
        // Known codes were already checked against their own texts.
        if (known(code)) continue;
        SCOPED_TRACE("code " + std::to_string(code));
        // ASSERT ends the test at the first mismatch, so one broken range does not report hundreds
        // of failures.
        ASSERT_EQ(std::u16string(messageText(code, LanguageEnglish)), kUnknownEnglish);
        ASSERT_EQ(std::u16string(messageText(code, LanguageRussian)), kUnknownRussian);
    }
    // 236 sits between known codes 235 and 243, a gap inside a numbered block.
    EXPECT_EQ(std::u16string(messageText(236, LanguageEnglish)), kUnknownEnglish);
    // The largest unsigned code must also fall back rather than run past any table.
    EXPECT_EQ(std::u16string(messageText(0xFFFFFFFFu, LanguageEnglish)), kUnknownEnglish);
}

// These codes share one text across languages; both sides are read and compared with each other.
TEST_F(MessageCatalogueTest, SomeTextsAreTheSameInBothLanguages) {
    for (std::uint32_t code : {2u, 249u, 250u, 309u}) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_EQ(std::u16string(messageText(code, LanguageEnglish)), messageText(code, LanguageRussian));
    }
    // Code 309 is present in the catalogue but empty, which is distinct from the default text an
    // unknown code gets.
    EXPECT_EQ(std::u16string(messageText(309, LanguageRussian)), u"");
}

// The list of admitted algorithms names each of the three exactly once, in
// both languages (a copied 256 once stood where 512 belongs).
TEST_F(MessageCatalogueTest, AdmittedAlgorithmsAreEachNamedOnce) {
    // Counts occurrences of part in text; restarting at at + 1 would also count overlapping
    // matches.
    const auto count = [](const std::u16string& text, std::u16string_view part) {
        int found = 0;
        for (auto at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    };
    // Both languages must list each algorithm name exactly once.
    for (const std::int32_t language : {LanguageEnglish, LanguageRussian}) {
        SCOPED_TRACE("language " + std::to_string(language));
        const std::u16string text = messageText(102, language);
        // The name is converted to UTF-8 for the failure message.
        for (const std::u16string_view algorithm : {u"34.10-2001", u"34.10-2012 256", u"34.10-2012 512"})
            EXPECT_EQ(count(text, algorithm), 1) << Zarvena::text::utf16ToUtf8(std::u16string(algorithm));
    }
}

// messageText without a language reads the process-wide setting at each call.
TEST_F(MessageCatalogueTest, LookupFollowsTheCurrentLanguage) {
    // After switching to Russian, known and unknown codes both come back in Russian.
    setLanguageIndex(LanguageRussian);
    EXPECT_EQ(std::u16string(messageText(116)), u"Сертификат не выбран.\nПроцесс подписи прерван.");
    EXPECT_EQ(std::u16string(messageText(236)), kUnknownRussian);
    // Switching back takes effect on the very next lookup.
    setLanguageIndex(LanguageEnglish);
    EXPECT_EQ(std::u16string(messageText(116)), u"A certificate wasn't selected.\nSigning was aborted.");
    EXPECT_EQ(std::u16string(messageText(236)), kUnknownEnglish);
}

TEST_F(MessageCatalogueTest, LanguagesOtherThanRussianReadAsEnglish) {
    // -1, 2 and the largest int are all values other than Russian, and each must read as English.
    for (std::int32_t language : {-1, 2, 0x7FFFFFFF}) {
        setLanguageIndex(language);
        EXPECT_EQ(std::u16string(messageText(116)), u"A certificate wasn't selected.\nSigning was aborted.");
    }
}

// Traces the full report: the catalogue text, a blank line, "---", the system code in brackets and
// then its description, each on its own line.
TEST_F(MessageCatalogueTest, ErrorReportAppendsTheSystemErrorAndItsDescription) {
    setLanguageIndex(LanguageEnglish);
    EXPECT_EQ(errorReport(110, 0x80090008),
              u"Can't get a signature.\n\n---\n[0x80090008]\nThe algorithm is not valid or not supported.");
    // Upper-case hexadecimal without leading zeros; the description is not translated.
    setLanguageIndex(LanguageRussian);
    // The description is compared with systemErrorText itself, so this checks that Russian text is
    // joined to an untranslated description.
    EXPECT_EQ(errorReport(114, 0x5),
              u"Не удалось открыть харнилище сертификатов.\nПроцесс подписи прерван.\n\n---\n[0x5]\n" +
                  Zarvena::systemErrorText(5));
    // The expected value is built from messageText in the current language, so only the joining is
    // under test here.
    EXPECT_EQ(errorReport(131, 0x8009002A),
              std::u16string(messageText(131)) + u"\n\n---\n[0x8009002A]\n" + Zarvena::systemErrorText(0x8009002A));
}

// A system error of 0 leaves out the separator, the bracket and the description.
TEST_F(MessageCatalogueTest, ErrorReportWithoutSystemErrorIsTheTextAlone) {
    setLanguageIndex(LanguageEnglish);
    EXPECT_EQ(errorReport(117, 0), u"The certificate wasn't found.");
    // Code -1 is not in the catalogue, so the report is just the default text.
    EXPECT_EQ(errorReport(-1, 0), kUnknownEnglish);
}

// Each case sets one current language and asks for another; the report must follow the one asked
// for.
TEST_F(MessageCatalogueTest, ErrorReportInAGivenLanguageIgnoresTheCurrentOne) {
    struct Case {
        std::int32_t current;
        std::int32_t language;
        std::int32_t code;
        std::uint32_t systemError;
        std::u16string expected;
    };
    // Language 7 is not Russian and reads as English; code -1 gives the default text in the
    // language asked for.
    const Case cases[] = {
        {LanguageEnglish, LanguageRussian, 117, 0, u"Сертификат не найден."},
        {LanguageRussian, LanguageEnglish, 117, 0, u"The certificate wasn't found."},
        {LanguageRussian, 7, 131, 0, u"Time stamp value is incorrect."},
        {LanguageEnglish, LanguageRussian, -1, 0, kUnknownRussian},
        {LanguageEnglish, LanguageRussian, 110, 0x80090008,
         u"Невозможно вычислить подпись.\n\n---\n[0x80090008]\n" + Zarvena::systemErrorText(0x80090008)},
        {LanguageRussian, LanguageEnglish, 133, 0x1234,
         u"Internal IPC error.\n\n---\n[0x1234]\nUnknown error code (0x00001234)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " language " + std::to_string(c.language));
        // The language is set per case, because the previous case leaves its own setting behind.
        setLanguageIndex(c.current);
        EXPECT_EQ(errorReport(c.code, c.systemError, c.language), c.expected);
        // Passing a language to errorReport must leave the process-wide language unchanged.
        EXPECT_EQ(languageIndex(), c.current);
    }
}

// Error 0x1234 has no system description, so the report uses the unknown-code text from
// systemErrorText.
TEST_F(MessageCatalogueTest, ErrorReportForAnUndescribedCodeShowsTheUnknownCodeText) {
    setLanguageIndex(LanguageEnglish);
    // Inside that text the code is zero-padded to eight hex digits, while the bracket keeps the
    // short form 0x1234.
    EXPECT_EQ(errorReport(133, 0x1234), u"Internal IPC error.\n\n---\n[0x1234]\nUnknown error code (0x00001234)");
}

}  // namespace
