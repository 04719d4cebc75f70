/*
 * Provides sample certificate views for the UI tests, and helpers that find a shown window and
 * drive a modal run. gostView builds a full view: title, general summary rows, detail rows and a
 * three-element issuance path. englishView starts from that view and replaces its texts with
 * English ones, so names, good flags and key bytes stay shared. shownWindow looks a window up by
 * object name. actOnModal queues a zero-delay timer before calling `start`, so the check runs
 * inside the modal event loop that `start` enters and sees the window already shown.
 */
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

#include "contracts/CoreDialogs.h"

// Failures show Qt's texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace zv::ui::samples {

// A qualified signer's certificate as the core composes it: GOST key, INN
// and OGRN, a three-element path whose intermediate is revoked.
inline dialogs::CertificateView gostView() {
    // `title` is the name shown at the top of the viewer. `general` holds the summary rows and
    // `details` the rows of the details list, each row a name and a value.
    dialogs::CertificateView view;
    view.title = u"Петров Иван Сергеевич";
    view.general = {
        {u"Кому выдан", u"Петров Иван Сергеевич, ООО «Северный ветер», Генеральный директор"},
        {u"Кем выдан", u"Тестовый УЦ ООО «Зарвена»"},
        {u"Действителен с", u"15.01.2025 10:42:17"},
        {u"Действителен по", u"15.04.2026 10:52:17"},
        {u"Серийный номер", u"01DB6A3C9F2E4B7000000000000A1B2C3D4E5F6071"},
        {u"Алгоритм ключа", u"ГОСТ Р 34.10-2012 (256 бит)"},
        {u"ИНН", u"007701234567"},
        {u"ОГРН", u"1027700132195"},
        {u"СНИЛС", u"12345678901"},
    };
    // Tests pick rows by index, so the order matters. Row 7 is the public key that englishView
    // copies, and rows 3 and 6 hold the multi-line issuer and subject.
    view.details = {
        {u"Версия", u"V3"},
        {u"Серийный номер", u"01db6a3c9f2e4b7000000000000a1b2c3d4e5f6071"},
        {u"Алгоритм подписи", u"ГОСТ Р 34.11-2012/34.10-2012 256 бит (1.2.643.7.1.1.3.2)"},
        {u"Издатель",
         u"CN = Тестовый УЦ ООО «Зарвена»\nO = ООО «Зарвена»\nL = Москва\nS = 77 г. Москва\nC = RU\n"
         u"ИНН ЮЛ = 7701234567\nОГРН = 1027700132195"},
        {u"Действителен с", u"15 января 2025 г. 10:42:17"},
        {u"Действителен по", u"15 апреля 2026 г. 10:52:17"},
        {u"Субъект",
         u"CN = Петров Иван Сергеевич\nSN = Петров\nG = Иван Сергеевич\nT = Генеральный директор\n"
         u"O = ООО «Северный ветер»\nИНН = 007701234567\nОГРН = 1027700132195\nСНИЛС = 12345678901"},
        {u"Открытый ключ",
         u"04 40 8a 1f 5c 2e 93 b4 07 6d e1 f0 3a 59 c2 88 14 7b 0e a6 d3 45 91 2c 6f 08 bd 73 e5 1a 94 c7 "
         u"3e 60 52 b9 0d f4 87 21 ac 6e 35 d8 19 f2 4b 7c a0 63 e8 15 9d 2f c4 b1 58 07 ea 36 91 4d 7b 02"},
        {u"Параметры открытого ключа", u"1.2.643.7.1.2.1.1.1 (id-tc26-gost-3410-12-256-paramSetA), 1.2.643.7.1.1.2.2"},
        {u"Использование ключа", u"Цифровая подпись, Неотрекаемость, Шифрование ключей, Согласование ключей (f8)"},
        {u"Улучшенный ключ",
         u"Проверка подлинности клиента (1.3.6.1.5.5.7.3.2)\nЗащищенная электронная почта (1.3.6.1.5.5.7.3.4)"},
        {u"Средство электронной подписи владельца", u"СКЗИ «Криптоплагин» версии 4.0"},
        {u"Политики сертификата", u"[1]Политика сертификата: Идентификатор политики=1.2.643.100.113.1"},
        {u"Точки распространения списков отзыва", u"URL=http://ca.example.ru/cdp/test-ca-2025.crl"},
    };
    // The path runs from the root to the certificate itself. The third member of each element is
    // its good flag. Here only the middle element is bad, which lets the tests tell the two icons
    // apart.
    view.path = {
        {u"Головной удостоверяющий центр", u"Этот сертификат действителен.", true},
        {u"Тестовый УЦ ООО «Зарвена»", u"Сертификат отозван.", false},
        {u"Петров Иван Сергеевич", u"Этот сертификат действителен.", true},
    };
    // A false pathGood goes with this status, matching the revoked middle element.
    view.pathStatus = u"Цепочка сертификатов недействительна: сертификат издателя отозван.";
    view.pathGood = false;
    return view;
}

// The same in English texts.
inline dialogs::CertificateView englishView() {
    // Copying the Russian view keeps the title, the path names and the good flags. Only texts are
    // replaced below.
    dialogs::CertificateView view = gostView();
    view.general = {
        {u"Issued to", u"Петров Иван Сергеевич, ООО «Северный ветер», General director"},
        {u"Issued by", u"Тестовый УЦ ООО «Зарвена»"},
        {u"Valid from", u"15.01.2025 10:42:17"},
        {u"Valid to", u"15.04.2026 10:52:17"},
        {u"Serial number", u"01DB6A3C9F2E4B7000000000000A1B2C3D4E5F6071"},
        {u"Public key", u"GOST R 34.10-2012 (256 bits)"},
        {u"INN", u"007701234567"},
        {u"OGRN", u"1027700132195"},
        {u"SNILS", u"12345678901"},
    };
    // The public key row takes row 7 of gostView, its public key, so both languages show the same
    // bytes.
    view.details = {
        {u"Version", u"V3"},
        {u"Serial number", u"01db6a3c9f2e4b7000000000000a1b2c3d4e5f6071"},
        {u"Signature algorithm", u"GOST R 34.11-2012/34.10-2012 256 bits (1.2.643.7.1.1.3.2)"},
        {u"Issuer",
         u"CN = Тестовый УЦ ООО «Зарвена»\nO = ООО «Зарвена»\nL = Москва\nC = RU\nINNLE = 7701234567\n"
         u"OGRN = 1027700132195"},
        {u"Valid from", u"15 January 2025 10:42:17"},
        {u"Valid to", u"15 April 2026 10:52:17"},
        {u"Subject",
         u"CN = Петров Иван Сергеевич\nSN = Петров\nG = Иван Сергеевич\nT = General director\n"
         u"O = ООО «Северный ветер»\nINN = 007701234567\nOGRN = 1027700132195\nSNILS = 12345678901"},
        {u"Public key", gostView().details[7].value},
        {u"Public key parameters", u"1.2.643.7.1.2.1.1.1 (id-tc26-gost-3410-12-256-paramSetA), 1.2.643.7.1.1.2.2"},
        {u"Key usage", u"Digital Signature, Non-Repudiation, Key Encipherment, Key Agreement (f8)"},
        {u"Enhanced key usage", u"Client Authentication (1.3.6.1.5.5.7.3.2)\nSecure Email (1.3.6.1.5.5.7.3.4)"},
        {u"Subject signing tool", u"Cryptoplugin CSP 4.0"},
        {u"Certificate policies", u"[1]Certificate Policy: Policy Identifier=1.2.643.100.113.1"},
        {u"CRL distribution points", u"URL=http://ca.example.ru/cdp/test-ca-2025.crl"},
    };
    // Only the statuses change. The flags stay as copied, so the middle element is still bad and
    // pathGood is still false.
    view.path[0].status = u"This certificate is OK.";
    view.path[1].status = u"This certificate has been revoked.";
    view.path[2].status = u"This certificate is OK.";
    view.pathStatus = u"The certificate chain is not valid: the issuer's certificate has been revoked.";
    return view;
}

// The visible top-level window named `name`, if any.
inline QWidget* shownWindow(const QString& name) {
    // Only visible windows match, so a viewer hidden when its modal run ended is not found
    // afterwards.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == name) return widget;
    return nullptr;
}

// Runs `act` on the window named `name` once the event loop of the modal
// run that `start` begins is turning; false when the window never showed.
inline bool actOnModal(const QString& name, const std::function<void()>& start,
                       const std::function<void(QWidget&)>& act) {
    // `acted` is read once `start` returns, so it is true only if the timer fired during the modal
    // run.
    bool acted = false;
    // A zero-delay single shot runs only when an event loop handles events. Queued before `start`,
    // it fires inside the modal run that `start` begins, once the window is up.
    QTimer::singleShot(0, [&] {
        // The lookup happens when the timer fires, not when it is queued, which is why the window
        // can already be found by name.
        if (QWidget* window = shownWindow(name)) {
            acted = true;
            act(*window);
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();  // a wrong window must not hang the test
        }
    });
    // This blocks in the modal run until `act` or the close below ends it.
    start();
    return acted;
}

}  // namespace zv::ui::samples
