/*
 * Pins the numeric values of named Windows-style error codes and checks systemErrorText, which
 * turns a code into UTF-16 text. Named codes get a one-line description. Codes with no entry get a
 * fixed fallback that shows eight upper-case hex digits. A Win32 error reads the same as its
 * HRESULT form from hresultFromWin32. The file also checks that allKnownCodes repeats no number,
 * and that errnoToWin32 maps errno values, with the Missing argument choosing between two results
 * for ENOENT.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "zvlib/SystemErrorText.h"
#include "zvlib/WinError.h"

namespace {

using Zarvena::systemErrorText;
using namespace Zarvena::win;

// Numbers other components, logs and exit statuses rely on.
static_assert(NTE_BAD_LEN == 0x80090004 && NTE_BAD_SIGNATURE == 0x80090006 && NTE_BAD_ALGID == 0x80090008);
static_assert(NTE_NO_MEMORY == 0x8009000E && NTE_KEYSET_NOT_DEF == 0x80090019 && NTE_FAIL == 0x80090020);
static_assert(NTE_INVALID_PARAMETER == 0x80090027 && CRYPT_E_HASH_VALUE == 0x80091007);
static_assert(E_FAIL == 0x80004005 && SCARD_E_CARD_UNSUPPORTED == 0x8010001C);
static_assert(ERROR_OPEN_FAILED == 110 && ERROR_NOT_FOUND == 1168 && ERROR_OBJECT_NOT_FOUND == 4312);
static_assert(hresultFromWin32(ERROR_PATH_NOT_FOUND) == 0x80070003);
static_assert(hresultFromWin32(ERROR_INVALID_PARAMETER) == E_INVALIDARG && E_INVALIDARG == 0x80070057);
// Zero, and values already in HRESULT form, come back unchanged.
static_assert(hresultFromWin32(0) == 0 && hresultFromWin32(E_FAIL) == E_FAIL);
static_assert(facilityOf(TSP_E_CONNECT) == 528 && facilityOf(OCSP_E_CONNECT) == 529);

// Builds the fallback text expected for a code with no description. The buffer of 40 holds the 31
// characters it needs plus the terminator.
std::u16string unknownText(std::uint32_t code) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "Unknown error code (0x%08X)", static_cast<unsigned>(code));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Formats a code in hex for trace labels, so each failure names the code it came from.
std::string hex(std::uint32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
    return buffer;
}

TEST(SystemErrorText, FixedTexts) {
    const struct {
        std::uint32_t code;
        const char16_t* text;
    } cases[] = {
        {0x8010001C, u"Wrong name format or an attempt is made to open container of another CSP."},
        {0x80005000, u"E_ADS_BAD_PATHNAME"},
        {0x80005001, u"E_ADS_INVALID_DOMAIN_OBJECT"},
        {0x80005002, u"E_ADS_INVALID_USER_OBJECT"},
        {0x80005003, u"E_ADS_INVALID_COMPUTER_OBJECT"},
        {0x80005004, u"E_ADS_UNKNOWN_OBJECT"},
        {0x80005005, u"E_ADS_PROPERTY_NOT_SET"},
        {0x80005006, u"E_ADS_PROPERTY_NOT_SUPPORTED"},
        {0x80005007, u"E_ADS_PROPERTY_INVALID"},
        {0x80005008, u"E_ADS_BAD_PARAMETER"},
        {0x80005009, u"E_ADS_OBJECT_UNBOUND"},
        {0x8000500A, u"E_ADS_PROPERTY_NOT_MODIFIED"},
        {0x8000500B, u"E_ADS_PROPERTY_MODIFIED"},
        {0x8000500C, u"E_ADS_CANT_CONVERT_DATATYPE"},
        {0x8000500D, u"E_ADS_PROPERTY_NOT_FOUND"},
        {0x8000500E, u"E_ADS_OBJECT_EXISTS"},
        {0x8000500F, u"E_ADS_SCHEMA_VIOLATION"},
        {0x80005010, u"E_ADS_COLUMN_NOT_SET"},
        {0x80005014, u"E_ADS_INVALID_FILTER"},
        // Gaps and neighbours of the named range have no description.
        {0x80005011, u"Unknown error code (0x80005011)"},
        {0x80005012, u"Unknown error code (0x80005012)"},
        {0x80005013, u"Unknown error code (0x80005013)"},
        {0x80005015, u"Unknown error code (0x80005015)"},
        // Unknown codes: eight upper-case hexadecimal digits.
        {0x00000ABC, u"Unknown error code (0x00000ABC)"},
        {0xDEADBEEF, u"Unknown error code (0xDEADBEEF)"},
        {0x821000FF, u"Unknown error code (0x821000FF)"},
        {0x821100FF, u"Unknown error code (0x821100FF)"},
        // Facility 7 with a low word of 0 is no Win32 error, and no success either.
        {0x80070000, u"Unknown error code (0x80070000)"},
        // Without the severity bit it is not the HRESULT form of a Win32 error.
        {0x00070005, u"Unknown error code (0x00070005)"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE attaches the code to any failure raised in this iteration.
        SCOPED_TRACE(hex(c.code));
        EXPECT_EQ(systemErrorText(c.code), c.text);
    }
}

TEST(SystemErrorText, EveryNamedCodeIsDescribedOnOneLine) {
    for (std::uint32_t code : allKnownCodes) {
        SCOPED_TRACE(hex(code));
        const std::u16string text = systemErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, unknownText(code));
        EXPECT_EQ(text.find_first_of(u"\r\n"), std::u16string::npos);
    }
}

TEST(SystemErrorText, Win32ErrorsReadTheSameInTheirHresultForm) {
    for (std::uint32_t code : allKnownCodes) {
        // Only nonzero codes that fit in the low 16 bits are treated as Win32 errors that have an
        // HRESULT form.
        if (code == 0 || code > 0xFFFF) continue;
        SCOPED_TRACE(hex(code));
        EXPECT_EQ(systemErrorText(hresultFromWin32(code)), systemErrorText(code));
    }
    // E_ACCESSDENIED and E_OUTOFMEMORY are also checked by name against their Win32 counterparts.
    EXPECT_EQ(systemErrorText(E_ACCESSDENIED), systemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(systemErrorText(E_OUTOFMEMORY), systemErrorText(ERROR_OUTOFMEMORY));
}

TEST(WinError, EveryNameHasItsOwnNumber) {
    std::set<std::uint32_t> seen;
    // set::insert returns false in second when the number is already present, which flags a
    // repeated code.
    for (std::uint32_t code : allKnownCodes) EXPECT_TRUE(seen.insert(code).second) << hex(code);
}

TEST(WinError, ErrnoMapsOntoWin32Errors) {
    // ENOENT is the only errno here whose result depends on Missing. An errno with no entry, such
    // as EDOM, falls back to ERROR_GEN_FAILURE, and 0 maps to success.
    const struct {
        int err;
        Missing missing;
        std::uint32_t expected;
    } cases[] = {
        {0, Missing::Object, ERROR_SUCCESS},
        {ENOENT, Missing::Object, 2},
        {ENOENT, Missing::Folder, 3},
        {EEXIST, Missing::Object, 80},
        {EACCES, Missing::Object, 5},
        {EPERM, Missing::Object, 5},
        {ENOSPC, Missing::Object, 112},
        {ENOMEM, Missing::Object, 8},
        {EINVAL, Missing::Object, 87},
        {EROFS, Missing::Object, 19},
        {ETIMEDOUT, Missing::Object, ERROR_TIMEOUT},
        {EDOM, Missing::Object, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases) EXPECT_EQ(errnoToWin32(c.err, c.missing), c.expected) << "errno " << c.err;
}

}  // namespace
