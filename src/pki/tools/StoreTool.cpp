/*
 * Runs the zvpdfstore command line. run splits the arguments into a command, positional words and
 * named option values held in Options, then dispatches to one command method, which first calls
 * allow to refuse anything it does not take. The commands add certificates from files or tokens to
 * the system stores, link private keys to them, list and remove them, and make a key with a
 * request. That key waits in the requests folder until import finds it through its certificate.
 * Failures leave by exception, and run maps them to exit statuses and messages.
 */
#include "pki/tools/StoreTool.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/certificates/CertificateFile.h"
#include "pki/certificates/KeyImport.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/keys/PrivateKey.h"
#include "pki/tokens/TokenCatalog.h"
#include "pki/tokens/TokenUri.h"
#include "pki/tools/KeyAlgorithmName.h"
#include "pki/tools/KeyRequest.h"
#include "pki/tools/RequestSubject.h"
#include "pki/tools/WaitingKeys.h"
#include "zvlib/Error.h"
#include "zvlib/ProductVersion.h"
#include "zvlib/TerminalPin.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

namespace fs = std::filesystem;

// A command line the tool does not take; answered with usage, not a code.
class UsageError : public zv::Error {
public:
    // Code 0: run prints these with the usage hint and never shows their code.
    explicit UsageError(const std::string& what) : zv::Error(0, what) {}
};

// A PIN read from the command line or the environment, wiped when it goes.
class Pin {
public:
    explicit Pin(std::u16string text) : text_(std::move(text)) {}
    // size() counts char16_t units, so it is scaled by their width to wipe every byte.
    ~Pin() { OPENSSL_cleanse(text_.data(), text_.size() * sizeof(char16_t)); }
    // Declaring the copy operations and the destructor also leaves Pin without a move constructor,
    // so the text lives in one buffer until it is wiped.
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    std::u16string_view view() const { return text_; }

private:
    std::u16string text_;
};

std::string utf8(const std::u16string& text) { return Zarvena::text::utf16ToUtf8(text); }

std::string formatUtc(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm tm{};
    // A time gmtime_r cannot convert prints as "?"; otherwise the layout is year.month.day
    // hours:minutes:seconds, in UTC.
    if (::gmtime_r(&seconds, &tm) == nullptr) return "?";
    char text[64];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &tm);
    return text;
}

// Whether a certificate is outside its validity now.
enum class Validity { Valid, Expired, NotYetValid };

Validity validityNow(const Certificate& certificate) {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // Both bounds are inclusive: a certificate whose notAfter second equals now still counts as
    // valid.
    if (now < static_cast<std::int64_t>(certificate.notBefore().unixSeconds())) return Validity::NotYetValid;
    if (now > static_cast<std::int64_t>(certificate.notAfter().unixSeconds())) return Validity::Expired;
    return Validity::Valid;
}

// Creates path with text; an existing file is never replaced.
void writeNewFile(const fs::path& path, const std::string& text) {
    // O_EXCL makes open fail when the path exists, so nothing is overwritten; EEXIST maps to
    // ERROR_FILE_EXISTS, every other error to ERROR_CANNOT_MAKE.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        throw PkiError(error == EEXIST ? Zarvena::win::ERROR_FILE_EXISTS : Zarvena::win::ERROR_CANNOT_MAKE,
                       "cannot create " + path.string() + ": " + std::strerror(error));
    }
    std::size_t done = 0;
    // write may take only part of the text, so the loop resumes from done; an interrupted call
    // (EINTR) is retried.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // On a write failure the partly written file is closed and unlinked so no file is left
        // behind; a failing close below does the same.
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw PkiError(Zarvena::win::ERROR_WRITE_FAULT,
                           "cannot write " + path.string() + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw PkiError(Zarvena::win::ERROR_WRITE_FAULT, "cannot write " + path.string() + ": " + std::strerror(error));
    }
}

// The code as eight upper-case hex digits, e.g. 255 prints as "0x000000FF".
std::string hex8(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

}  // namespace

// Filled only by run: command is the first word not starting with "--", positional holds the later
// ones, and values holds each option by its name without dashes; flags such as no-pin are stored
// with an empty value, so their presence is tested with get.
struct StoreTool::Options {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;

    std::optional<std::string> get(const std::string& name) const {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }

    // Each command calls this first; a wrong count of positional words, or an option outside
    // `names`, throws UsageError even when run accepted that option for some other command.
    void allow(std::size_t positionalCount, const std::set<std::string>& names) const {
        if (positional.size() != positionalCount)
            throw UsageError("'" + command + "' takes " + std::to_string(positionalCount) + " argument" +
                             (positionalCount == 1 ? "" : "s"));
        for (const auto& [name, value] : values) {
            if (!names.contains(name)) throw UsageError("'" + command + "' does not take --" + name);
        }
    }

    // A secret given directly (--NAME) or through an environment variable (--NAME-env).
    std::optional<std::string> secret(const std::string& name) const {
        // --NAME-env holds the name of a variable, not the secret; an unset variable throws
        // ERROR_ENVVAR_NOT_FOUND, while one set to an empty string is returned as it is.
        const auto direct = get(name);
        const auto fromEnv = get(name + "-env");
        if (direct && fromEnv) throw UsageError("give --" + name + " or --" + name + "-env, not both");
        if (direct) return direct;
        if (!fromEnv) return std::nullopt;
        const char* value = std::getenv(fromEnv->c_str());
        if (value == nullptr)
            throw PkiError(Zarvena::win::ERROR_ENVVAR_NOT_FOUND,
                           "the environment variable " + *fromEnv + " is not set");
        return std::string(value);
    }

    std::optional<Pin> pin() const {
        std::optional<std::string> text = secret("pin");
        if (!text) return std::nullopt;
        std::optional<std::u16string> wide = Zarvena::text::utf8ToUtf16Strict(*text);
        // The UTF-8 copy is wiped once converted, whether or not the conversion succeeded; invalid
        // UTF-8 and an empty PIN both throw ERROR_INVALID_PARAMETER.
        OPENSSL_cleanse(text->data(), text->size());
        if (!wide) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the PIN is not valid UTF-8");
        if (wide->empty()) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the PIN is empty");
        // Pin can be neither copied nor moved, so it is built in place inside the optional.
        return std::optional<Pin>(std::in_place, std::move(*wide));
    }

    std::string store(const std::string& fallback) const {
        const std::string name = get("store").value_or(fallback);
        // The user's spelling of the store name is mapped to its canonical form, which is what
        // commands compare against, as importFromToken does with "My".
        const auto canonical = StoreLocation::canonicalName(name);
        if (!canonical) throw UsageError("unknown store '" + name + "' (My, Root or CA)");
        return *canonical;
    }
};

int StoreTool::run(const std::vector<std::string>& args) {
    // An option must be listed here or in flags to be parsed at all, and then in the command's
    // allow list to be accepted.
    static const std::set<std::string> valued{"key",      "pin",    "pin-env",   "store", "p12-pass", "p12-pass-env",
                                              "cn",       "out",    "algorithm", "inn",   "ogrn",     "ogrnip",
                                              "snils",    "org",    "org-unit",  "title", "email",    "street",
                                              "locality", "region", "country",   "token", "id"};
    static const std::set<std::string> flags{"no-pin"};
    try {
        Options options;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Help and version are answered as soon as they are met, so arguments after them go
            // unchecked, while a bad option before them has already thrown.
            if (arg == "--help" || arg == "-h" || arg == "help") {
                help();
                return ExitOk;
            }
            if (arg == "--version") {
                zv::printVersion(out_, "zvpdfstore");
                return ExitOk;
            }
            if (arg.rfind("--", 0) == 0) {
                const std::size_t eq = arg.find('=');
                // For "--store=CA", eq is 7 and the name is the 5 characters from index 2,
                // "store"; for "--store CA" the value is taken from the next argument instead.
                const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
                if (flags.contains(name)) {
                    // A flag given with "=value" is refused, and emplace fails on a repeat, so
                    // each option can be given once only.
                    if (eq != std::string::npos) throw UsageError("--" + name + " takes no value");
                    if (!options.values.emplace(name, "").second) throw UsageError("--" + name + " is given twice");
                    continue;
                }
                if (!valued.contains(name)) throw UsageError("unknown option " + arg.substr(0, eq));
                std::string value;
                if (eq != std::string::npos)
                    value = arg.substr(eq + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    throw UsageError("--" + name + " needs a value");
                if (!options.values.emplace(name, value).second) throw UsageError("--" + name + " is given twice");
            } else if (options.command.empty()) {
                options.command = arg;
            } else {
                options.positional.push_back(arg);
            }
        }
        // A --token option, even with an empty value, sends import down the token path.
        if (options.command == "import") return options.get("token") ? importFromToken(options) : import(options);
        if (options.command == "tokens") return tokens(options);
        if (options.command == "list") return list(options);
        if (options.command == "remove") return remove(options);
        if (options.command == "trust") return trust(options);
        if (options.command == "protect-key") return protectKey(options);
        if (options.command == "request") return request(options);
        throw UsageError(options.command.empty() ? "no command given" : "unknown command '" + options.command + "'");
    } catch (const UsageError& e) {
        err_ << "zvpdfstore: " << e.what() << "\nRun 'zvpdfstore --help' for usage.\n";
        return ExitUsage;
    } catch (const PkiError& e) {
        err_ << "zvpdfstore: " << e.what() << " [" << hex8(e.code()) << "]\n";
        return ExitFailure;
    } catch (const std::exception& e) {
        err_ << "zvpdfstore: " << e.what() << "\n";
        return ExitFailure;
    }
}

namespace {

// A new PIN, asked twice on the terminal of standard input. nullopt when the
// input ends or the user interrupts it; throws when the entries differ.
std::optional<std::string> askNewPin(std::ostream& prompt) {
    // The Wiped holders cleanse both entries on every way out, throws included; the copy returned
    // is the caller's to wipe, as request does.
    struct Wiped {
        std::optional<std::string> text;
        ~Wiped() {
            if (text) OPENSSL_cleanse(text->data(), text->size());
        }
    } first{zv::TerminalPin::read(STDIN_FILENO, prompt, "New PIN for the key: ")}, second;
    // An ended input or an interrupt gives nullopt; an empty first entry throws before the second
    // prompt.
    if (!first.text) return std::nullopt;
    if (first.text->empty()) throw std::runtime_error("the PIN is empty");
    second.text = zv::TerminalPin::read(STDIN_FILENO, prompt, "The same PIN again: ");
    if (!second.text) return std::nullopt;
    if (*first.text != *second.text) throw std::runtime_error("the two PINs differ; nothing was written");
    return *first.text;
}

// What a user should know about a certificate going into a store; the
// import goes ahead all the same.
void warnAbout(std::ostream& err, const Certificate& certificate) {
    const std::string who =
        certificate.thumbprint() + " (" + utf8(certificate.simpleDisplayName(NameOf::Subject)) + ")";
    switch (validityNow(certificate)) {
        case Validity::Expired:
            err << "zvpdfstore: warning: " << who << " expired on " << formatUtc(certificate.notAfter())
                << " UTC; it cannot sign\n";
            break;
        case Validity::NotYetValid:
            err << "zvpdfstore: warning: " << who << " is not valid before " << formatUtc(certificate.notBefore())
                << " UTC; it cannot sign until then\n";
            break;
        case Validity::Valid:
            break;
    }
    const std::string oid = certificate.publicKeyAlgorithmOid();
    // Any OID outside the three GOST R 34.10 ones gets this warning, named through
    // keyAlgorithmName.
    if (!isGostKeyAlgorithm(oid))
        err << "zvpdfstore: warning: " << who << " has a " << keyAlgorithmName(oid)
            << " key, not a GOST one; it cannot sign documents\n";
}

void warnPlainKey(std::ostream& err, const std::string& thumbprint) {
    err << "zvpdfstore: warning: the private key of " << thumbprint
        << " is stored without a PIN: anyone who can read it can sign; import it again with --pin-env VAR to "
           "protect it\n";
}

}  // namespace

namespace {

// Two lower-case hex digits per byte, e.g. the bytes 0x01 0xAB give "01ab", the form
// importFromToken's --id accepts.
std::string hexText(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

}  // namespace

int StoreTool::tokens(const Options& options) {
    options.allow(0, {});
    const std::vector<TokenEntry> entries = listTokens();
    if (entries.empty()) out_ << "No token is inserted.\n";
    for (const TokenEntry& token : entries) {
        out_ << "Token: " << token.label << "\n"
             << "  Serial number: " << token.serial << "\n"
             << "  Maker, model:  " << token.manufacturer << ", " << token.model << "\n"
             << "  Module:        " << token.module << "\n";
        // Only the most serious PIN state is shown: locked, then one try left, then an earlier
        // wrong PIN.
        if (token.pinLocked)
            out_ << "  PIN:           locked\n";
        else if (token.pinFinalTry)
            out_ << "  PIN:           one try left\n";
        else if (token.pinCountLow)
            out_ << "  PIN:           a wrong PIN was given before\n";
        if (token.certificates.empty()) out_ << "  No certificates.\n";
        for (const TokenCertificate& c : token.certificates) {
            out_ << "  Certificate id " << hexText(c.id) << " (" << c.label << ")";
            try {
                // A certificate that does not decode is still listed with its id and label.
                const Certificate certificate = Certificate::decode(c.der);
                out_ << ": " << utf8(certificate.simpleDisplayName(NameOf::Subject)) << ", thumbprint "
                     << certificate.thumbprint();
            } catch (const PkiError&) {
                out_ << ": not a certificate this tool reads";
            }
            // On a PKCS #11 token private objects can stay hidden until login, so a key not seen
            // is not reported as absent.
            out_ << (c.keyVisible ? ", key on the token" : ", key not seen before login") << "\n";
        }
    }
    return ExitOk;
}

int StoreTool::importFromToken(const Options& options) {
    options.allow(0, {"token", "id", "store"});
    const std::string storeName = options.store("My");
    // Token keys are linked into My only; naming any other store is a usage error.
    if (storeName != "My") throw UsageError("a token certificate with its key goes into My only");
    const std::optional<std::string> idText = options.get("id");
    // The id must be a non-empty, even-length run of hex digits; after this check each stoi sees
    // two valid digits and cannot throw.
    if (!idText || idText->empty() || idText->size() % 2 != 0 ||
        idText->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError("--token needs --id HEX (the certificate's CKA_ID, an even number of hex digits)");
    std::string id;
    // Each pair of hex digits becomes one byte: "01ab" gives the bytes 0x01 and 0xAB.
    for (std::size_t i = 0; i < idText->size(); i += 2)
        id.push_back(static_cast<char>(std::stoi(idText->substr(i, 2), nullptr, 16)));
    // get("token") holds a value here because run only dispatches to this method when it does.
    const LinkedTokenCertificate found = tokenCertificate(*options.get("token"), id);
    const Certificate decoded = Certificate::decode(found.der);
    warnAbout(err_, decoded);
    CertStore my = CertStore::openSystem("My", StoreAccess::ReadWrite);
    // The certificate is stored with the token link as its key link; no key material is read from
    // the token.
    const Certificate stored = my.add(found.der, found.keyLink);
    out_ << "Imported " << stored.thumbprint() << " (" << utf8(stored.simpleDisplayName(NameOf::Subject))
         << ") into My, its key on the token: " << found.keyLink << "\n";
    return ExitOk;
}

int StoreTool::import(const Options& options) {
    options.allow(1, {"key", "pin", "pin-env", "store", "p12-pass", "p12-pass-env"});
    const std::string storeName = options.store("My");
    // The positional word is the certificate file; the PKCS#12 password, possibly absent, is
    // passed on for PKCS#12 files.
    CertificateFile file = CertificateFile::load(options.positional[0], options.secret("p12-pass"));
    const std::optional<Pin> pin = options.pin();

    std::optional<KeyFile> key;
    // A key comes from --key or from the PKCS#12 file, never from both; with neither, the
    // waiting-key search below is tried.
    if (const auto keyPath = options.get("key")) {
        if (file.key()) throw UsageError("the PKCS#12 file carries its own key; --key is not allowed with it");
        key.emplace(KeyFile::load(*keyPath));
    } else if (file.key()) {
        key = std::move(file.key());
    }

    // Puts one certificate in with its key: checked against it when it can
    // be opened, and protected by the PIN when given for a plain key.
    // `known` says the key's public key is already known to be the
    // certificate's (a waiting key found under it).
    const auto addWithKey = [&](CertStore& store, const Certificate& certificate, KeyFile keyFile, bool known) {
        const auto checkKey = [&](std::u16string_view keyPin) {
            // The key is opened with the given PIN (empty for a plain key) and matched to the
            // certificate; a mismatch throws KeyMismatch before anything is stored.
            if (!keyFile.open(keyPin).matches(certificate))
                throw KeyError(KeyFailure::KeyMismatch, "the private key does not belong to the certificate");
        };
        bool protectedKey = keyFile.encrypted();
        // Cases: an encrypted key with a PIN is checked; an encrypted key without one is stored
        // unchecked, with a note unless it is a waiting key; a plain key is always checked and,
        // given a PIN, protected by it.
        if (keyFile.encrypted()) {
            if (pin)
                checkKey(pin->view());
            else if (!known)
                err_ << "zvpdfstore: note: the key is PIN-protected and was not checked against the certificate "
                        "(give its PIN to check it)\n";
        } else {
            checkKey({});
            if (pin) {
                keyFile = keyFile.protect(pin->view());
                protectedKey = true;
            }
        }
        const std::string thumbprint = certificate.thumbprint();
        // The message and warnings come only after addWithKeyCopy returns, so a failing store add
        // prints none of them.
        addWithKeyCopy(store, certificate, keyFile);
        out_ << "Imported " << thumbprint << " into " << storeName << " with its private key ("
             << (protectedKey ? "PIN-protected" : "not PIN-protected") << ").\n";
        warnAbout(err_, certificate);
        if (!protectedKey) warnPlainKey(err_, thumbprint);
    };

    if (!key) {
        // A certificate made for a request of ours finds its waiting key.
        std::vector<std::optional<fs::path>> waiting;
        // Waiting keys are looked up by each certificate's DER encoding; waiting[i] belongs to
        // certificates()[i].
        for (const Certificate& certificate : file.certificates())
            waiting.push_back(waitingkeys::find(certificate.encoding()));
        const bool anyWaiting =
            std::any_of(waiting.begin(), waiting.end(), [](const auto& w) { return w.has_value(); });
        // A PIN is of use only for a waiting key; with none found, --pin is a usage error.
        if (pin && !anyWaiting) throw UsageError("--pin is for a private key; none is given");
        CertStore store = CertStore::openSystem(storeName, StoreAccess::ReadWrite);
        for (std::size_t i = 0; i < file.certificates().size(); ++i) {
            const Certificate& certificate = file.certificates()[i];
            if (!waiting[i]) {
                store.add(certificate.encoding(), std::nullopt);
                out_ << "Imported " << certificate.thumbprint() << " into " << storeName << ".\n";
                warnAbout(err_, certificate);
                continue;
            }
            addWithKey(store, certificate, KeyFile::load(*waiting[i]), true);
            // Only now that the store links its own copy may the waiting key go.
            std::error_code error;
            // fs::remove returns false without an error when the file is already gone; that case
            // is reported as having left, and only a real error gives the warning.
            if (!fs::remove(*waiting[i], error) && error)
                err_ << "zvpdfstore: warning: the waiting key " << waiting[i]->string()
                     << " could not be removed: " << error.message() << "\n";
            else
                out_ << "The key made with its request is linked; " << waiting[i]->filename().string()
                     << " left the requests folder.\n";
        }
        return ExitOk;
    }

    // A PEM or DER file given with a key must hold exactly one certificate; a PKCS#12 file may
    // hold more, and only its first goes in with the key.
    if (!file.isPkcs12() && file.certificates().size() != 1)
        throw PkiError(
            Zarvena::win::ERROR_INVALID_PARAMETER,
            "a private key goes with one certificate; the file holds " + std::to_string(file.certificates().size()));
    CertStore store = CertStore::openSystem(storeName, StoreAccess::ReadWrite);
    addWithKey(store, file.certificates().front(), std::move(*key), false);
    if (file.certificates().size() > 1)
        out_ << "The " << file.certificates().size() - 1
             << " further certificate(s) of the PKCS#12 file were not imported.\n";
    return ExitOk;
}

namespace {

// "none", "PIN-protected", "no PIN", or why the linked key cannot be used.
std::string keyState(const Certificate& certificate) {
    // A token link is reported without contacting the token; a file link is loaded to learn
    // whether it is encrypted, a missing file shows as "missing" and any other KeyError as
    // "unusable" with its message.
    if (!certificate.keyLink()) return "none";
    if (TokenUri::isTokenLink(*certificate.keyLink())) return "on a token";
    try {
        return KeyFile::load(KeyLink::toPath(*certificate.keyLink())).encrypted() ? "PIN-protected" : "no PIN";
    } catch (const KeyError& e) {
        return std::string(e.failure() == KeyFailure::KeyFileMissing ? "missing" : "unusable") + " (" + e.what() + ")";
    }
}

}  // namespace

int StoreTool::list(const Options& options) {
    options.allow(0, {"store"});
    const std::string storeName = options.store("My");
    // Keys of requests whose certificates have not come yet belong to My.
    std::size_t waiting = 0;
    // Waiting keys are counted as the .pem files in the requests folder, and only for My; with the
    // error_code overload a folder that cannot be opened counts as none.
    if (storeName == "My") {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(StoreLocation::requestFolder(), ignored))
            waiting += entry.path().extension() == ".pem" ? 1 : 0;
    }
    const auto showWaiting = [&](bool afterCertificates) {
        // Prints nothing when no key waits; the leading blank line separates this from a printed
        // certificate list.
        if (waiting == 0) return;
        out_ << (afterCertificates ? "\n" : "") << waiting << (waiting == 1 ? " key" : " keys")
             << " made by 'zvpdfstore request' wait for their certificates in "
             << StoreLocation::requestFolder().string() << "\n";
    };
    CertStore store;
    try {
        // ExistingReadOnly does not create the store, so a missing one arrives as a not-found
        // PkiError and is shown as empty; any other error is rethrown.
        store = CertStore::openSystem(storeName, StoreAccess::ExistingReadOnly);
    } catch (const PkiError& e) {
        // A store that was never created is an empty one.
        if (e.code() == Zarvena::win::ERROR_FILE_NOT_FOUND || e.code() == Zarvena::win::ERROR_PATH_NOT_FOUND) {
            showWaiting(false);
            return ExitOk;
        }
        throw;
    }
    // first puts a blank line between entries and tells showWaiting whether any were printed.
    bool first = true;
    for (const Certificate& certificate : store.certificates()) {
        if (!first) out_ << "\n";
        first = false;
        const Validity validity = validityNow(certificate);
        out_ << certificate.thumbprint() << "\n"
             << "  Subject:  " << utf8(certificate.simpleDisplayName(NameOf::Subject)) << "\n"
             << "  Issuer:   " << utf8(certificate.simpleDisplayName(NameOf::Issuer)) << "\n"
             << "  Valid:    " << formatUtc(certificate.notBefore()) << " - " << formatUtc(certificate.notAfter())
             << " UTC"
             << (validity == Validity::Expired       ? " (expired)"
                 : validity == Validity::NotYetValid ? " (not yet valid)"
                                                     : "")
             << "\n"
             << "  Algorithm: " << keyAlgorithmName(certificate.publicKeyAlgorithmOid()) << "\n"
             << "  Key:      " << keyState(certificate) << "\n";
    }
    showWaiting(!first);
    return ExitOk;
}

int StoreTool::remove(const Options& options) {
    options.allow(1, {"store"});
    const std::string storeName = options.store("My");
    std::string thumbprint = options.positional[0];
    // Upper-cased for comparison with thumbprint() and for the key copy's file name: "ab12"
    // becomes "AB12".
    for (char& c : thumbprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    std::optional<std::string> keyLink;
    // The key link is read before removal, since afterwards the certificate and its link are gone.
    const CertStore reader = CertStore::openSystem(storeName, StoreAccess::ExistingReadOnly);
    for (const Certificate& certificate : reader.certificates()) {
        if (certificate.thumbprint() == thumbprint) keyLink = certificate.keyLink();
    }
    // A thumbprint not in the store makes remove return false, reported as CRYPT_E_NOT_FOUND.
    if (!CertStore::openSystem(storeName, StoreAccess::ReadWrite).remove(thumbprint))
        throw PkiError(Zarvena::win::CRYPT_E_NOT_FOUND, "no certificate " + thumbprint + " in the store " + storeName);
    // The key copy this tool made at import goes with its certificate; keys
    // linked elsewhere belong to the user and stay.
    const fs::path keyCopy = StoreLocation::keyFolder() / (thumbprint + ".key.pem");
    std::error_code ignored;
    // The copy is deleted only when the certificate linked exactly to keys/THUMBPRINT.key.pem; a
    // failed delete is no error and only drops "with its private key" from the message.
    const bool keyRemoved = keyLink && *keyLink == KeyLink::fromPath(keyCopy) && fs::remove(keyCopy, ignored);
    out_ << "Removed " << thumbprint << " from " << storeName << (keyRemoved ? " with its private key" : "") << ".\n";
    return ExitOk;
}

int StoreTool::trust(const Options& options) {
    // Each certificate in the file goes into Root without a key; trust takes no --store.
    options.allow(1, {"p12-pass", "p12-pass-env"});
    const CertificateFile file = CertificateFile::load(options.positional[0], options.secret("p12-pass"));
    CertStore store = CertStore::openSystem("Root", StoreAccess::ReadWrite);
    for (const Certificate& certificate : file.certificates()) {
        store.add(certificate.encoding(), std::nullopt);
        out_ << "Trusted " << certificate.thumbprint() << " (" << utf8(certificate.simpleDisplayName(NameOf::Subject))
             << ").\n";
    }
    return ExitOk;
}

int StoreTool::protectKey(const Options& options) {
    options.allow(2, {"pin", "pin-env"});
    // The PIN is read before the key file, so a missing PIN fails before any file is touched.
    const std::optional<Pin> pin = options.pin();
    if (!pin) throw UsageError("'protect-key' needs --pin-env VAR or --pin PIN");
    const KeyFile key = KeyFile::load(options.positional[0]);
    if (key.encrypted()) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the key is already PIN-protected");
    // CreateNew keeps an existing OUT from being replaced; IN is left as it was.
    key.protect(pin->view()).save(options.positional[1], KeyFile::Save::CreateNew);
    out_ << "Wrote the PIN-protected key " << options.positional[1] << ".\n";
    return ExitOk;
}

int StoreTool::request(const Options& options) {
    // The steps run as options, subject, PIN, output check and then the key, so everything that
    // can be refused is refused before a key is made.
    options.allow(0, {"cn", "out", "algorithm", "inn", "ogrn", "ogrnip", "snils", "org", "org-unit", "title", "email",
                      "street", "locality", "region", "country", "pin", "pin-env", "no-pin"});
    const auto out = options.get("out");
    if (!out || out->empty()) throw UsageError("'request' needs --out REQUEST.pem");
    const std::string algorithmText = options.get("algorithm").value_or("2012-256");
    const std::optional<RequestAlgorithm> algorithm = parseRequestAlgorithm(algorithmText);
    if (!algorithm) throw UsageError("unknown algorithm '" + algorithmText + "' (2012-256 or 2012-512)");

    RequestSubject subject;
    // An absent --cn becomes empty so that checkSubject reports it as needed.
    subject.commonName = options.get("cn").value_or("");
    subject.organisation = options.get("org");
    subject.organisationUnit = options.get("org-unit");
    subject.title = options.get("title");
    subject.email = options.get("email");
    subject.street = options.get("street");
    subject.locality = options.get("locality");
    subject.region = options.get("region");
    subject.country = options.get("country").value_or("RU");
    subject.inn = options.get("inn");
    subject.ogrn = options.get("ogrn");
    subject.ogrnip = options.get("ogrnip");
    subject.snils = options.get("snils");
    try {
        // BadSubject becomes a UsageError so a bad subject value exits with the usage status.
        checkSubject(subject);
    } catch (const BadSubject& e) {
        throw UsageError(e.what());
    }

    const bool noPin = options.get("no-pin").has_value();
    std::optional<Pin> pin = options.pin();
    if (noPin && pin) throw UsageError("give a PIN or --no-pin, not both");
    // The output is checked before the PIN prompt so the user is not asked in vain; writeNewFile's
    // O_EXCL still refuses a file that appears later.
    if (std::error_code error; fs::exists(*out, error))
        throw PkiError(Zarvena::win::ERROR_FILE_EXISTS, *out + " exists; give a new file for the request");
    if (!noPin && !pin) {
        // Without --pin, --pin-env or --no-pin the PIN must be typed, which needs a terminal on
        // standard input.
        if (!zv::TerminalPin::available(STDIN_FILENO))
            throw UsageError(
                "the key needs a PIN: give --pin-env VAR or --pin PIN (or --no-pin), or run on a terminal");
        std::optional<std::string> typed = askNewPin(err_);
        if (!typed) throw PkiError(Zarvena::win::ERROR_CANCELLED, "no PIN was given; nothing was written");
        std::optional<std::u16string> wide = Zarvena::text::utf8ToUtf16Strict(*typed);
        // The typed UTF-8 is wiped once converted; askNewPin has already wiped its own copies.
        OPENSSL_cleanse(typed->data(), typed->size());
        if (!wide) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the PIN is not valid UTF-8");
        pin.emplace(std::move(*wide));
    }

    const PrivateKey key = generateRequestKey(*algorithm);
    const std::string requestPem = makeRequestPem(key, *algorithm, subject);
    KeyFile plain = KeyFile::fromPrivateKey(key);
    // The plain key file is protected with the PIN when one is given, else saved as it is; the key
    // waits under the path save returns.
    const fs::path keyPath = waitingkeys::save(key, pin ? plain.protect(pin->view()) : std::move(plain));
    // The request is written only after the key is saved; if writing fails the waiting key is
    // removed and the error passes on.
    try {
        writeNewFile(*out, requestPem);
    } catch (...) {
        // A key without its request helps nobody.
        std::error_code ignored;
        fs::remove(keyPath, ignored);
        throw;
    }
    out_ << "Wrote the certificate request " << *out << " (" << requestAlgorithmName(*algorithm) << ").\n"
         << "Its private key waits in " << keyPath.string() << " (" << (pin ? "PIN-protected" : "no PIN")
         << ") until the certificate is imported with 'zvpdfstore import CERT'.\n";
    if (!pin) err_ << "zvpdfstore: warning: the private key is stored without a PIN: anyone who can read it can sign\n";
    return ExitOk;
}

void StoreTool::help() {
    // The text is kept by hand: an option or command added to run and to a command's allow list
    // has to be described here as well.
    out_ << "Usage: zvpdfstore COMMAND [OPTIONS]\n"
            "\n"
            "Commands:\n"
            "  request --cn NAME --out REQUEST.pem [--algorithm 2012-256|2012-512]\n"
            "          [--inn INN] [--ogrn OGRN | --ogrnip OGRNIP] [--snils SNILS]\n"
            "          [--org ORGANISATION] [--org-unit UNIT] [--title TITLE] [--email EMAIL]\n"
            "          [--street S] [--locality L] [--region R] [--country CC]\n"
            "          [--pin-env VAR | --pin PIN | --no-pin]\n"
            "      Makes a GOST R 34.10-2012 key (256 bits by default, parameter set A)\n"
            "      and writes the new file REQUEST.pem: a PEM PKCS #10 certificate request\n"
            "      signed with it, for the certificate authority. The key waits in the\n"
            "      store's requests folder (mode 0700, the key file 0600), encrypted with\n"
            "      the PIN unless --no-pin is given; without a PIN option the PIN is asked\n"
            "      for twice on the terminal. Import the certificate it brings back with\n"
            "      'zvpdfstore import CERT' and the key is linked to it.\n"
            "      Subject: CN, O, OU, title, street, L, ST, C (two letters, default RU),\n"
            "      emailAddress, and as digits only: INN (10 or 12), OGRN (13, an\n"
            "      organisation) or OGRNIP (15, a sole proprietor), SNILS (11).\n"
            "  import FILE [--key KEYFILE] [--pin PIN | --pin-env VAR] [--store My|Root|CA]\n"
            "              [--p12-pass PASSWORD | --p12-pass-env VAR]\n"
            "      Adds the certificates of FILE (DER, PEM or PKCS#12) to a store (My by\n"
            "      default). With a private key (--key, a PEM PKCS#8 file, the key of a\n"
            "      PKCS#12 file, or the waiting key of a certificate made from 'request')\n"
            "      the key is checked against the certificate, copied into the store's\n"
            "      keys folder (mode 0600) and linked to the certificate; a waiting key\n"
            "      then leaves the requests folder.\n"
            "      The PIN opens a PIN-protected key; a plain key is stored protected by it.\n"
            "      Warns (without failing) of a certificate expired or not yet valid, a\n"
            "      key that is not GOST, and a private key stored without a PIN.\n"
            "  import --token LABEL|SERIAL --id HEX\n"
            "      Adds the certificate with CKA_ID HEX on a PKCS #11 token to My, its\n"
            "      key linked where it stays: on the token (a pkcs11: link naming the\n"
            "      token, the key id and the module). Signing asks for the token's PIN.\n"
            "  tokens\n"
            "      Lists the tokens present in the PKCS #11 modules ($ZVPDF_PKCS11_MODULE,\n"
            "      else p11-kit's configured ones) and the certificates on each, with\n"
            "      their ids for 'import --token'.\n"
            "  list [--store S]\n"
            "      Shows thumbprint, subject, issuer, validity (marked expired or not yet\n"
            "      valid), key algorithm and private key (none, PIN-protected or no PIN)\n"
            "      of each certificate (a key on a token shows as such); for My also how many keys made by 'request' "
            "wait\n"
            "      for their certificates.\n"
            "  remove THUMBPRINT [--store S]\n"
            "      Removes a certificate, its key link and the key copy made by import.\n"
            "  trust FILE [--p12-pass PASSWORD | --p12-pass-env VAR]\n"
            "      Adds the certificates of FILE to the trusted roots (Root).\n"
            "  protect-key IN OUT (--pin-env VAR | --pin PIN)\n"
            "      Writes the plain PEM PKCS#8 key IN to the new file OUT, encrypted with\n"
            "      the PIN (PBES2, AES-256-CBC).\n"
            "  --help\n"
            "      Shows this text.\n"
            "  --version\n"
            "      Shows the version.\n"
            "\n"
            "Secrets given with --pin or --p12-pass are visible in the process list;\n"
            "prefer --pin-env and --p12-pass-env.\n"
            "The stores are folders below $ZVPDF_STORE, else $XDG_DATA_HOME/zarvena/store,\n"
            "else ~/.local/share/zarvena/store; beside them, keys/ holds the key copies\n"
            "and requests/ the keys waiting for their certificates.\n"
            "Exit status: 0 success, 1 failure, 2 usage error.\n";
}

}  // namespace zv::pki
