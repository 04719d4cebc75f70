/*
 * Builds the test token's slots from folders on disk and answers each module call by reading or
 * writing small files in a slot's folder. readTokenFolder takes, in name order, the subfolders
 * holding a token.conf and fills label, serial, PIN and retry limit from it. For each .cer file,
 * also in name order, addObjects parses the certificate with OpenSSL and appends a certificate
 * object. When a .key.pem lies beside a GOST certificate, it also appends public and private key
 * objects sharing the certificate's CKA_ID and CKA_LABEL. Retries, login counts, remove-after and
 * fault markers live only in files, so a test can change them mid-run.
 */
#include "testtoken/TokenFolder.h"

#include <dlfcn.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "pki/tokens/GostMechanisms.h"

namespace zv::testtoken {
namespace fs = std::filesystem;
namespace {

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives empty bytes rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only trailing newline, carriage return and space are stripped; leading whitespace stays.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::map<std::string, std::string> readConf(const fs::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        const auto eq = line.find('=');
        // The key is everything before the first '=' and is not trimmed, so "pin=12=3" stores
        // "12=3" under "pin". A later duplicate key overwrites the earlier one.
        if (line.empty() || line.front() == '#' || eq == std::string::npos) continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

Bytes fromHex(const std::string& hex) {
    Bytes out;
    // Reads pairs of hex digits and drops an odd trailing digit, so stem "a1b" gives the single
    // byte 0xA1. A pair not starting with a hex digit makes std::stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// One DER TLV from the front of text (short or long length form); empty when malformed.
Bytes takeTlv(std::string_view& text) {
    if (text.size() < 2) return {};
    std::size_t length = static_cast<unsigned char>(text[1]);
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t n = length & 0x7f;
        // Only one or two length bytes are accepted. For example, 0x82 0x01 0x00 gives length 256
        // with a 4-byte header.
        if (n == 0 || n > 2 || text.size() < 2 + n) return {};
        length = 0;
        for (std::size_t i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(text[2 + i]);
        header += n;
    }
    if (text.size() < header + length) return {};
    Bytes tlv(text.substr(0, header + length));
    // Consuming the element lets the next call read the one that follows it.
    text.remove_prefix(header + length);
    return tlv;
}

Bytes tlvContent(const Bytes& tlv) {
    std::string_view view(tlv);
    if (tlv.size() < 2) return {};
    const std::size_t first = static_cast<unsigned char>(tlv[1]);
    // Only the header is skipped, using the same short or long form as takeTlv. The stated length
    // is not checked, so everything after the header is returned.
    const std::size_t header = (first & 0x80) ? 2 + (first & 0x7f) : 2;
    return Bytes(view.substr(std::min(header, view.size())));
}

Bytes oidDer(int nid) {
    const ASN1_OBJECT* object = OBJ_nid2obj(nid);
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates a buffer that must be released with OPENSSL_free.
    // The result includes the OID tag and length.
    const int length = i2d_ASN1_OBJECT(object, &der);
    if (length <= 0) return {};
    Bytes out(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return out;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

// The certificate and, with a key file, its public and private key objects,
// all with the same CKA_ID and CKA_LABEL.
void addObjects(Slot& slot, const fs::path& cer) {
    const Bytes der = readFile(cer);
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, X509Free> x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // An unparsable certificate file adds no objects to the slot.
    if (!x509) return;
    const std::string stem = cer.stem().string();
    const Bytes id = fromHex(stem);
    fs::path labelFile = cer;
    labelFile.replace_extension(".label");
    const Bytes label = fs::exists(labelFile) ? trimmed(readFile(labelFile)) : stem;

    TokenObject certificate;
    certificate.objectClass = CKO_CERTIFICATE;
    auto& ca = certificate.attributes;
    ca[CKA_CLASS] = ulongBytes(CKO_CERTIFICATE);
    ca[CKA_CERTIFICATE_TYPE] = ulongBytes(CKC_X_509);
    ca[CKA_TOKEN] = boolBytes(true);
    ca[CKA_PRIVATE] = boolBytes(false);
    ca[CKA_VALUE] = der;
    ca[CKA_ID] = id;
    ca[CKA_LABEL] = label;
    // Same allocate-then-free pattern as oidDer; a failed encoding gives empty bytes.
    auto i2d = [](auto* name, auto encode) {
        unsigned char* out = nullptr;
        const int length = encode(name, &out);
        Bytes bytes = length > 0 ? Bytes(reinterpret_cast<char*>(out), static_cast<std::size_t>(length)) : Bytes();
        OPENSSL_free(out);
        return bytes;
    };
    ca[CKA_SUBJECT] = i2d(X509_get_subject_name(x509.get()), i2d_X509_NAME);
    ca[CKA_ISSUER] = i2d(X509_get_issuer_name(x509.get()), i2d_X509_NAME);
    ca[CKA_SERIAL_NUMBER] = i2d(X509_get0_serialNumber(x509.get()), i2d_ASN1_INTEGER);
    slot.objects.push_back(certificate);

    // SubjectPublicKeyInfo: algorithm, parameters SEQUENCE { key OID [, digest OID] },
    // key OCTET STRING (little-endian X || Y).
    ASN1_OBJECT* algorithm = nullptr;
    const unsigned char* keyBits = nullptr;
    int keyLength = 0;
    X509_ALGOR* algor = nullptr;
    // Without readable key parameters the certificate stays alone in the slot.
    if (X509_PUBKEY_get0_param(&algorithm, &keyBits, &keyLength, &algor, X509_get_X509_PUBKEY(x509.get())) != 1) return;
    const int nid = OBJ_obj2nid(algorithm);
    // These defaults serve GOST R 34.10-2012 256-bit keys. The 2001 algorithm keeps 256 bits and
    // the same key type but signs with the GOST R 34.11-94 digest.
    int bits = 256, digestNid = NID_id_GostR3411_2012_256;
    CK_KEY_TYPE keyType = CKK_GOSTR3410;
    if (nid == NID_id_GostR3410_2012_512) {
        bits = 512;
        digestNid = NID_id_GostR3411_2012_512;
        keyType = pki::p11::keyGost512;
    } else if (nid == NID_id_GostR3410_2001) {
        digestNid = NID_id_GostR3411_94;
    } else if (nid != NID_id_GostR3410_2012_256) {
        return;  // not a GOST key: the certificate alone
    }
    int parameterType = 0;
    const void* parameter = nullptr;
    X509_ALGOR_get0(nullptr, &parameterType, &parameter, algor);
    // digestParams starts as the digest OID chosen above and is used when the parameters carry no
    // digest OID.
    Bytes keyParams, digestParams = oidDer(digestNid);
    if (parameterType == V_ASN1_SEQUENCE) {
        const auto* sequence = static_cast<const ASN1_STRING*>(parameter);
        const Bytes whole(reinterpret_cast<const char*>(ASN1_STRING_get0_data(sequence)),
                          static_cast<std::size_t>(ASN1_STRING_length(sequence)));
        // The parameter holds the whole SEQUENCE encoding. Its header is stripped, then the
        // key-parameter OID and an optional digest OID are taken in turn.
        const Bytes inner = tlvContent(whole);
        std::string_view rest(inner);
        keyParams = takeTlv(rest);
        if (!rest.empty()) digestParams = takeTlv(rest);
    }
    const Bytes publicValue =
        tlvContent(Bytes(reinterpret_cast<const char*>(keyBits), static_cast<std::size_t>(keyLength)));

    auto keyObject = [&](CK_OBJECT_CLASS objectClass) {
        TokenObject key;
        key.objectClass = objectClass;
        key.keyBits = bits;
        key.digestNid = digestNid;
        auto& a = key.attributes;
        const bool isPrivate = objectClass == CKO_PRIVATE_KEY;
        a[CKA_CLASS] = ulongBytes(objectClass);
        a[CKA_KEY_TYPE] = ulongBytes(keyType);
        a[CKA_TOKEN] = boolBytes(true);
        a[CKA_PRIVATE] = boolBytes(isPrivate);
        a[CKA_ID] = id;
        a[CKA_LABEL] = label;
        a[CKA_GOSTR3410_PARAMS] = keyParams;
        a[CKA_GOSTR3411_PARAMS] = digestParams;
        // Copying the certificate's subject lets key objects be matched to it by subject as well
        // as by CKA_ID.
        a[CKA_SUBJECT] = ca[CKA_SUBJECT];
        if (isPrivate) {
            a[CKA_SIGN] = boolBytes(true);
            a[CKA_SENSITIVE] = boolBytes(true);
            a[CKA_EXTRACTABLE] = boolBytes(false);
            a[CKA_ALWAYS_SENSITIVE] = boolBytes(true);
            a[CKA_NEVER_EXTRACTABLE] = boolBytes(true);
        } else {
            a[CKA_VERIFY] = boolBytes(true);
            a[CKA_VALUE] = publicValue;
        }
        return key;
    };
    fs::path keyFile = cer;
    keyFile.replace_extension(".key.pem");
    // The order pushed into objects is certificate, public key, private key; only the private key
    // carries the PEM path used for signing.
    if (fs::exists(keyFile)) {
        slot.objects.push_back(keyObject(CKO_PUBLIC_KEY));
        TokenObject privateKey = keyObject(CKO_PRIVATE_KEY);
        privateKey.keyFile = keyFile;
        slot.objects.push_back(privateKey);
    }
}

}  // namespace

bool TokenObject::isPrivate() const {
    const auto it = attributes.find(CKA_PRIVATE);
    // CKA_PRIVATE counts only when it holds exactly the one-byte CK_TRUE encoding.
    return it != attributes.end() && it->second == boolBytes(true);
}

bool Slot::hasFault(const char* name) const { return fs::exists(dir / name); }

int Slot::retriesLeft() const {
    const fs::path file = dir / "retries";
    // An absent or empty file means all tries are left. Non-numeric text reads as 0 through atoi.
    if (!fs::exists(file)) return maxRetries;
    const std::string text = trimmed(readFile(file));
    return text.empty() ? maxRetries : std::atoi(text.c_str());
}

void Slot::setRetriesLeft(int left) const { std::ofstream(dir / "retries", std::ios::trunc) << left << '\n'; }

void Slot::signatureMade() const {
    const fs::path file = dir / "remove-after";
    if (!fs::exists(file)) return;
    // A file holding 2 is rewritten as 1 after the first signature. The second signature reaches
    // 0, which creates "removed" and deletes "remove-after", so later signatures count nothing.
    // Unreadable text gives -1 and removes the token at once.
    const int left = std::atoi(trimmed(readFile(file)).c_str()) - 1;
    if (left > 0) {
        std::ofstream(file, std::ios::trunc) << left << '\n';
        return;
    }
    std::ofstream(dir / "removed") << '\n';
    std::error_code ignored;
    fs::remove(file, ignored);
}

void Slot::loginTried() const { countIn(dir / "logins"); }

void countIn(const fs::path& file) {
    // An absent file counts as 0, so the first call writes 1.
    const int before = fs::exists(file) ? std::atoi(trimmed(readFile(file)).c_str()) : 0;
    std::ofstream(file, std::ios::trunc) << before + 1 << '\n';
}

std::vector<CK_MECHANISM_TYPE> Slot::mechanisms() const {
    std::vector<CK_MECHANISM_TYPE> list;
    // Mechanisms that hash outside the token are dropped under "no-raw-sign". The 512-bit ones are
    // dropped under "no-gost-2012-512", and the raw 512-bit one needs both allowed.
    const bool raw = !hasFault("no-raw-sign");
    const bool wide = !hasFault("no-gost-2012-512");
    if (raw) list.push_back(CKM_GOSTR3410);
    list.push_back(CKM_GOSTR3410_WITH_GOSTR3411);
    list.push_back(pki::p11::mechGost12_256);
    if (wide && raw) list.push_back(pki::p11::mechGost512);
    if (wide) list.push_back(pki::p11::mechGost12_512);
    return list;
}

std::vector<Slot> readTokenFolder(const fs::path& root) {
    std::vector<fs::path> dirs;
    std::error_code error;
    // The error_code overload means an unreadable root yields no slots instead of throwing.
    for (const auto& entry : fs::directory_iterator(root, error))
        if (entry.is_directory() && fs::exists(entry.path() / "token.conf")) dirs.push_back(entry.path());
    // Sorting is needed because directory iteration order is unspecified.
    std::sort(dirs.begin(), dirs.end());
    std::vector<Slot> slots;
    for (const fs::path& dir : dirs) {
        auto conf = readConf(dir / "token.conf");
        Slot slot;
        slot.dir = dir;
        // Looking up a missing key inserts an empty value, which then falls back to the folder
        // name.
        slot.label = conf["label"].empty() ? dir.filename().string() : conf["label"];
        slot.serial = conf["serial"];
        slot.pin = conf["pin"];
        // Without a retries= line the Slot default limit stays in place.
        if (!conf["retries"].empty()) slot.maxRetries = std::atoi(conf["retries"].c_str());
        std::vector<fs::path> certificates;
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (entry.path().extension() == ".cer") certificates.push_back(entry.path());
        std::sort(certificates.begin(), certificates.end());
        // Certificates are sorted first, so objects keep a stable order across runs.
        for (const fs::path& cer : certificates) addObjects(slot, cer);
        slots.push_back(std::move(slot));
    }
    return slots;
}

fs::path tokenFolder() {
    // A non-empty environment variable takes precedence over any config file.
    if (const char* dir = std::getenv("ZV_TEST_TOKEN_DIR"); dir != nullptr && *dir != '\0') return dir;
    Dl_info info{};
    // dladdr on a function in this code gives the path of the loaded module, whose folder holds
    // zvtesttoken.conf.
    if (dladdr(reinterpret_cast<void*>(&tokenFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    const fs::path conf = fs::path(info.dli_fname).parent_path() / "zvtesttoken.conf";
    // A missing file or missing dir= line gives an empty path.
    return readConf(conf)["dir"];
}

// Uses the native width and byte order of CK_ULONG, the layout PKCS#11 attribute values use.
Bytes ulongBytes(CK_ULONG value) { return Bytes(reinterpret_cast<const char*>(&value), sizeof value); }
Bytes boolBytes(bool value) { return Bytes(1, value ? char(CK_TRUE) : char(CK_FALSE)); }

}  // namespace zv::testtoken
