<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>OpenDocument</name>
    <message>
        <source>The file &quot;%1&quot; was not found.</source>
        <translation>Файл «%1» не найден.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is damaged or is not a PDF document.</source>
        <translation>Файл «%1» повреждён или не является документом PDF.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is protected by a password and cannot be opened.</source>
        <translation>Файл «%1» защищён паролем и не может быть открыт.</translation>
    </message>
</context>
<context>
    <name>ViewerHelp</name>
    <message>
        <source>the viewer runs without the PDF host</source>
        <translation>программа запущена без модуля подписи PDF</translation>
    </message>
    <message>
        <source>Signing and validation are unavailable: %1.</source>
        <translation>Подписание и проверка подписей недоступны: %1.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Версия %1</translation>
    </message>
    <message>
        <source>Shows PDF documents, signs them with an electronic signature and validates their signatures.</source>
        <translation>Просмотр документов PDF, их подписание электронной подписью и проверка подписей.</translation>
    </message>
    <message>
        <source>About zvpdfviewer</source>
        <translation>О программе zvpdfviewer</translation>
    </message>
    <message>
        <source>&amp;About zvpdfviewer</source>
        <translation>&amp;О программе zvpdfviewer</translation>
    </message>
    <message>
        <source>the PDF host could not start</source>
        <translation>не удалось запустить модуль подписи PDF</translation>
    </message>
    <message>
        <source>the product&apos;s plug-in did not start</source>
        <translation>подключаемый модуль продукта не запустился</translation>
    </message>
</context>
<context>
    <name>ViewerTexts</name>
    <message>
        <source>Page %1 of %2</source>
        <translation>Страница %1 из %2</translation>
    </message>
</context>
<context>
    <name>ViewerWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <source>&amp;Recent files</source>
        <translation>&amp;Последние файлы</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Fit &amp;width</source>
        <translation>По &amp;ширине</translation>
    </message>
    <message>
        <source>Fit &amp;page</source>
        <translation>&amp;Страница целиком</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Увеличить</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>У&amp;меньшить</translation>
    </message>
    <message>
        <source>&amp;Next page</source>
        <translation>С&amp;ледующая страница</translation>
    </message>
    <message>
        <source>P&amp;revious page</source>
        <translation>&amp;Предыдущая страница</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открытие документа</translation>
    </message>
    <message>
        <source>PDF documents (*.pdf)</source>
        <translation>Документы PDF (*.pdf)</translation>
    </message>
</context>
</TS>
