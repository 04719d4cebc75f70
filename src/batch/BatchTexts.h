#pragma once

// The texts of the batch log. They are the product's own and stay exactly as
// they are: users and their scripts read the logs.
namespace zv::batch::texts {

inline constexpr const char16_t* kSignFolderEmpty = u"Директория с документами для подписи пуста.";
inline constexpr const char16_t* kVerifyFolderEmpty = u"Директория с документами для проверки пуста.";

inline constexpr const char16_t* kSuccessPrefix = u"[+] ";
inline constexpr const char16_t* kFailurePrefix = u"[-] ";

inline constexpr const char16_t* kSigned = u"Документ подписан.";
inline constexpr const char16_t* kVerified = u"Подпись с заданными параметрами существует и верна.";

inline constexpr const char16_t* kSignScriptMissing =
    u"Документ не подписан. Не найден файл ZVPDFDSig.js. Переустановите \"Зарвена PDF\".";
inline constexpr const char16_t* kVerifyScriptMissing =
    u"Документ не проверен. Не найден файл ZVPDFDSig.js. Переустановите \"Зарвена PDF\".";
inline constexpr const char16_t* kSignFailed = u"Ошибка при создании подписи.";
inline constexpr const char16_t* kVerifyFailed = u"Ошибка при проверке подписи.";
inline constexpr const char16_t* kUnexpected = u"Неопределенная ошибка.";

// Folder texts: opening part + completed folder + closing part.
inline constexpr const char16_t* kSignedFolderHasFileOpen = u"Директория с подписанными файлами (";
inline constexpr const char16_t* kSignedFolderHasFileClose = u") уже содержит файл с таким именем.";
inline constexpr const char16_t* kSignErrorFolderHasFileOpen = u"Директория с файлами, которые не удалось подписать, (";
inline constexpr const char16_t* kSignErrorFolderHasFileClose = u") уже содержит файл с таким именем.";
inline constexpr const char16_t* kVerifiedFolderHasFileOpen = u"Директория с успешно проверенными файлами (";
inline constexpr const char16_t* kVerifiedFolderHasFileClose = u") уже содержит файл с таким именем.";
inline constexpr const char16_t* kVerifyErrorFolderHasFileOpen = u"Директория с файлами, не прошедшими проверку(";
inline constexpr const char16_t* kVerifyErrorFolderHasFileClose = u"), уже содержит файл с таким именем.";

// A folder that cannot be written: opening part of the folder's text +
// completed folder + this + the cause.
inline constexpr const char16_t* kFolderNotWritable = u") недоступна для записи: ";
// A document that could not be read for its copy: this + the cause.
inline constexpr const char16_t* kSourceUnreadable = u"Не удалось прочитать документ: ";

// The run's own ends.
inline constexpr const char16_t* kInterrupted = u"Пакетная обработка прервана пользователем.";
inline constexpr const char16_t* kRunStopped = u"Пакетная обработка остановлена: остальные документы не обработаны.";
inline constexpr const char16_t* kNoHandler =
    u"Модуль подписи \"Зарвена PDF\" не загружен. Переустановите \"Зарвена PDF\".";

}  // namespace zv::batch::texts
