<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>SignPlacement</name>
    <message>
        <source>Drag a rectangle on a page or click an empty signature field.</source>
        <translation>Растяните прямоугольник на странице или щёлкните пустое поле подписи.</translation>
    </message>
    <message>
        <source>The signature&apos;s rectangle is too small to be read: make it at least %1 by %2 points.</source>
        <translation>Прямоугольник подписи слишком мал, чтобы её можно было прочитать: сделайте его не меньше %1 на %2 пунктов.</translation>
    </message>
    <message>
        <source>The signature&apos;s rectangle goes beyond the page: keep it on the page.</source>
        <translation>Прямоугольник подписи выходит за пределы страницы: разместите его на странице.</translation>
    </message>
    <message>
        <source>The signature&apos;s rectangle crosses from one page to another: keep it on one page.</source>
        <translation>Прямоугольник подписи переходит с одной страницы на другую: разместите его на одной странице.</translation>
    </message>
    <message>
        <source>This signature field is signed already: choose an empty field or drag a new rectangle.</source>
        <translation>Это поле подписи уже подписано: выберите пустое поле или растяните новый прямоугольник.</translation>
    </message>
</context>
<context>
    <name>SignRun</name>
    <message>
        <source>The file changed on disk after it was opened: open it again and sign it then. Nothing was written.</source>
        <translation>Файл изменился на диске после того, как был открыт: откройте его заново и подпишите. Ничего не записано.</translation>
    </message>
    <message>
        <source>The signed copy cannot be saved over the open file: choose another name.</source>
        <translation>Подписанную копию нельзя сохранить поверх открытого файла: выберите другое имя.</translation>
    </message>
    <message>
        <source>The copy %1 could not be written: %2</source>
        <translation>Не удалось записать копию %1: %2</translation>
    </message>
    <message>
        <source>The document was not signed: %1</source>
        <translation>Документ не подписан: %1</translation>
    </message>
    <message>
        <source>The signature handler refused to sign the document.</source>
        <translation>Обработчик подписи отказался подписать документ.</translation>
    </message>
    <message>
        <source>The signed copy could not be saved as %1: %2</source>
        <translation>Не удалось сохранить подписанную копию как %1: %2</translation>
    </message>
</context>
<context>
    <name>SigningController</name>
    <message>
        <source>Reading the document for the signature...</source>
        <translation>Чтение документа для подписи...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Signing</source>
        <translation>Подписание</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Отмена подписания...</translation>
    </message>
    <message>
        <source>&amp;Sign...</source>
        <translation>&amp;Подписать...</translation>
    </message>
    <message>
        <source>Sign and save &amp;as...</source>
        <translation>Подписать и сохранить &amp;как...</translation>
    </message>
    <message>
        <source>Sign and save as</source>
        <translation>Подписать и сохранить как</translation>
    </message>
    <message>
        <source>Signing is not available: %1</source>
        <translation>Подписание недоступно: %1</translation>
    </message>
    <message>
        <source>no signature handler is loaded.</source>
        <translation>обработчик подписи не загружен.</translation>
    </message>
    <message>
        <source>The signed copy cannot be saved over the open file: choose another name.</source>
        <translation>Подписанную копию нельзя сохранить поверх открытого файла: выберите другое имя.</translation>
    </message>
    <message>
        <source>The document cannot be signed: %1</source>
        <translation>Документ нельзя подписать: %1</translation>
    </message>
    <message>
        <source>Drag a rectangle on a page for the signature or click an empty signature field; Esc cancels.</source>
        <translation>Растяните прямоугольник подписи на странице или щёлкните пустое поле подписи; Esc — отмена.</translation>
    </message>
    <message>
        <source>The document was signed.</source>
        <translation>Документ подписан.</translation>
    </message>
</context>
<context>
    <name>ViewerWindow</name>
    <message>
        <source>&amp;Signatures</source>
        <translation>&amp;Подписи</translation>
    </message>
</context>
</TS>
