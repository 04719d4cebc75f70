#pragma once

// The core's windows. The core keeps every decision that touches settings,
// certificates, stores and keys; the dialogs library (libzvpdfui.so, bound
// at the first dialog) only shows what it is given and reports what the
// user did. Both sides are built together, so C++ types cross freely.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zvlib/Export.h"

namespace zv::dialogs {

// Native window id (an X11 window id); 0 means no parent.
using WindowId = std::uintptr_t;

// A failure to show in a message box: the catalogue's report of the code,
// with the system part when systemError is not 0.
struct ErrorReport {
    std::int32_t messageCode = 0;
    std::uint32_t systemError = 0;
};

struct Field {
    std::u16string name;
    std::u16string value;
};

// A certificate as the viewer shows it, composed by the core.
struct CertificateView {
    std::u16string title;        // the subject's display name
    std::vector<Field> general;  // subject, issuer, validity, serial, key, INN, OGRN...
    std::vector<Field> details;  // every field and extension
    struct PathElement {
        std::u16string name;
        std::u16string status;  // the element's own status text
        bool good = false;
    };
    std::vector<PathElement> path;  // root first, the certificate last
    std::u16string pathStatus;      // the chain's summary
    bool pathGood = false;
};

struct TimestampView {
    std::vector<Field> fields;  // time, TSA, policy, serial, hash, accuracy
    std::optional<CertificateView> tsaCertificate;
};

// What "Show Certificate..." / "Show Timestamp..." turn into: a view, or a
// report of why there is none.
template <typename View>
struct Shown {
    std::optional<View> view;
    ErrorReport error;  // used when there is no view
};

// What every dialog is told.
struct DialogBase {
    WindowId parent = 0;
    std::int32_t language = 0;  // the catalogue's language index
};

struct AboutRequest : DialogBase {
    std::u16string version;  // "-" when unknown
};
// The language index chosen with "Close"; none when closed otherwise.
using AboutResult = std::optional<std::int32_t>;

struct CertificateRow {
    std::u16string subject;
    std::u16string issuer;
    std::u16string validFrom;
    std::u16string validTo;
};

struct CertificateChoiceRequest : DialogBase {
    std::vector<CertificateRow> rows;  // list order
    // The remembered options.
    bool addTimestamp = false;
    bool addProofAttrs = false;
    bool lawSignature = false;
    std::u16string currentTsp;
    std::u16string logoPath;
    // Stores a newly chosen service at once (the list dialog's choice).
    std::function<void(const std::u16string&)> storeCurrentTsp;
    // The viewer's content for the row at list index `index`.
    std::function<Shown<CertificateView>(std::size_t index)> viewCertificate;
};

struct CertificateChoiceResult {
    std::int32_t chosenIndex = -1;  // -1: cancelled
    bool addTimestamp = false;
    bool addProofAttrs = false;
    bool lawSignature = false;
    std::int32_t cadesType = 1;
    std::int32_t appearanceType = 4;
    std::u16string tspAddress;
    std::u16string logoPath;
};

struct StatusRequest : DialogBase {
    std::uint32_t iconId = 0;
    std::u16string statusText;
};

struct PropertiesRequest : DialogBase {
    std::uint32_t iconId = 0;
    std::u16string statusText;
    // signer, date, location, contact, reason; empty when not given
    std::vector<std::u16string> texts;
    bool hasTimestamp = false;
    std::function<Shown<CertificateView>()> showCertificate;
    std::function<Shown<TimestampView>()> showTimestamp;
};

struct PinRequest : DialogBase {
    std::u16string subject;  // the key's certificate
};

class ICoreDialogs {
public:
    virtual AboutResult showAbout(const AboutRequest& request) = 0;
    virtual CertificateChoiceResult chooseCertificate(const CertificateChoiceRequest& request) = 0;
    // True when closed with "Signature Properties...".
    virtual bool showValidationStatus(const StatusRequest& request) = 0;
    // The user action: 0 close, 1 validate, 3 view signed version.
    virtual std::int32_t showSignatureProperties(const PropertiesRequest& request) = 0;
    // The PIN typed, or none when cancelled. The caller wipes it.
    virtual std::optional<std::u16string> promptPin(const PinRequest& request) = 0;

protected:
    ~ICoreDialogs() = default;
};

}  // namespace zv::dialogs

extern "C" {
// The dialogs library's export: one object for the process. Null when no
// window can be shown (no display).
ZV_EXPORT zv::dialogs::ICoreDialogs* GetCoreDialogs();
using GetCoreDialogsFn = zv::dialogs::ICoreDialogs* (*)();
}
