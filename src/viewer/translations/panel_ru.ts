<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>SignatureList</name>
    <message>
        <source>validation data was added</source>
        <translation>добавлены данные для проверки</translation>
    </message>
    <message>
        <source>signatures were added</source>
        <translation>добавлены подписи</translation>
    </message>
    <message>
        <source>form fields were filled in</source>
        <translation>заполнены поля формы</translation>
    </message>
    <message>
        <source>comments were added or changed</source>
        <translation>добавлены или изменены комментарии</translation>
    </message>
    <message>
        <source>the document's content was changed</source>
        <translation>изменено содержимое документа</translation>
    </message>
    <message>
        <source>The signature is valid.</source>
        <translation>Подпись действительна.</translation>
    </message>
    <message>
        <source>The signature is damaged: its byte range or value is broken.</source>
        <translation>Подпись повреждена: нарушен диапазон байтов или значение подписи.</translation>
    </message>
    <message>
        <source>The signature is invalid: the signed content does not match it.</source>
        <translation>Подпись недействительна: подписанное содержимое не соответствует подписи.</translation>
    </message>
    <message>
        <source>The signature is invalid: the document was changed after signing in a way it does not permit.</source>
        <translation>Подпись недействительна: после подписания документ изменён так, как подпись не допускает.</translation>
    </message>
    <message>
        <source>The signature is invalid: the document was changed beyond what its certification permits.</source>
        <translation>Подпись недействительна: документ изменён сверх того, что допускает его заверение.</translation>
    </message>
    <message>
        <source>The signer's certificate is revoked.</source>
        <translation>Сертификат подписавшего отозван.</translation>
    </message>
    <message>
        <source>The signer's certificate or the time stamp's is out of its validity period.</source>
        <translation>Сертификат подписавшего или штампа времени вне срока действия.</translation>
    </message>
    <message>
        <source>The signer's identity is unknown: the certificate does not chain to a trusted root.</source>
        <translation>Личность подписавшего не подтверждена: сертификат не связан с доверенным корневым.</translation>
    </message>
    <message>
        <source>The revocation status of the signer's certificate could not be checked.</source>
        <translation>Не удалось проверить, не отозван ли сертификат подписавшего.</translation>
    </message>
    <message>
        <source>The signature could not be validated.</source>
        <translation>Подпись не удалось проверить.</translation>
    </message>
    <message>
        <source>The document has not been changed since it was signed.</source>
        <translation>Документ не изменялся после подписания.</translation>
    </message>
    <message>
        <source>The document was changed after signing in ways the signature permits: %1.</source>
        <translation>После подписания документ изменён допустимым для подписи образом: %1.</translation>
    </message>
    <message>
        <source>The document was changed after signing (%1); the change is not permitted and the signature is invalid.</source>
        <translation>После подписания документ изменён (%1); изменение недопустимо, подпись недействительна.</translation>
    </message>
    <message>
        <source>Empty signature field</source>
        <translation>Пустое поле подписи</translation>
    </message>
</context>
<context>
    <name>SignaturePanel</name>
    <message>
        <source>Signatures</source>
        <translation>Подписи</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Подпись</translation>
    </message>
    <message>
        <source>Signed at</source>
        <translation>Время подписания</translation>
    </message>
    <message>
        <source>Time stamp</source>
        <translation>Штамп времени</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Формат</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Страница</translation>
    </message>
</context>
<context>
    <name>SignatureSupport</name>
    <message>
        <source>&amp;Validate all signatures</source>
        <translation>&amp;Проверить все подписи</translation>
    </message>
    <message>
        <source>Signature &amp;panel</source>
        <translation>Панель &amp;подписей</translation>
    </message>
    <message>
        <source>Validating signatures...</source>
        <translation>Проверка подписей...</translation>
    </message>
    <message>
        <source>The file changed on disk and was reloaded</source>
        <translation>Файл изменён на диске и загружен заново</translation>
    </message>
    <message>
        <source>The file is no longer on disk; what is shown stays</source>
        <translation>Файла больше нет на диске; показанное остаётся</translation>
    </message>
    <message>
        <source>&amp;Signatures</source>
        <translation>&amp;Подписи</translation>
    </message>
    <message>
        <source>[signed version] %1</source>
        <translation>[подписанная версия] %1</translation>
    </message>
</context>
<context>
    <name>ValidationRun</name>
    <message>
        <source>Signatures are not validated: the viewer runs without the signature plug-in.</source>
        <translation>Подписи не проверяются: программа работает без модуля подписи.</translation>
    </message>
    <message>
        <source>Signatures are not validated: %1</source>
        <translation>Подписи не проверяются: %1</translation>
    </message>
    <message>
        <source>The signatures could not be read: %1</source>
        <translation>Не удалось прочитать подписи: %1</translation>
    </message>
</context>
</TS>
