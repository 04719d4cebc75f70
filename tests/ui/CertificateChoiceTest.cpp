/*
 * Exercises CertificateChoice, the widget-free model behind certificate selection, through its
 * public calls only. Each test builds a request with requestWith, constructs the choice from it,
 * then drives it with the option setters, sortBy, select and takeChosenTsp before reading
 * accept(). order() maps each shown position to an index into request.rows. So select and
 * selectedRow work in shown positions, while chosenIndex and the accepted result report request
 * indices. compareRows is also tested on its own, for the column tie-break chains and the
 * case-blind Russian collation that order() relies on.
 */
#include "ui/CertificateChoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zv::ui {
namespace {

using dialogs::CertificateChoiceRequest;
using dialogs::CertificateRow;
using Order = std::vector<std::size_t>;

// Wraps rows in an otherwise default-constructed request, so option flags, address and logo path
// keep their default values unless a test sets them.
CertificateChoiceRequest requestWith(std::vector<CertificateRow> rows) {
    CertificateChoiceRequest request;
    request.rows = std::move(rows);
    return request;
}

// order() holds row indices, so each one is looked up in rows() to give the subjects in display
// order.
std::vector<std::u16string> shownSubjects(const CertificateChoice& choice) {
    std::vector<std::u16string> subjects;
    for (const std::size_t index : choice.order()) subjects.push_back(choice.rows()[index].subject);
    return subjects;
}

TEST(CertificateChoice, OptionRulesAndTheSignatureForm) {
    // The expected cadesType is 1 with no time stamp, 5 with a time stamp alone and 93 with time
    // stamp and proof. appearanceType is 4 exactly when law ends checked, 2 otherwise.
    struct Case {
        const char* what;
        bool timestamp, proof, law;
        std::function<void(CertificateChoice&)> act;
        bool proofAfter, timestampControls;
        std::int32_t cadesType, appearanceType;
    };
    const auto none = [](CertificateChoice&) {};
    const Case cases[] = {
        {"no time stamp: proof cleared at start-up", false, true, false, none, false, false, 1, 2},
        {"time stamp only", true, false, true, none, false, true, 5, 4},
        {"time stamp and proof", true, true, false, none, true, true, 93, 2},
        {"proof checked later", true, false, true, [](auto& c) { c.setProof(true); }, true, true, 93, 4},
        {"time stamp unchecked clears proof for good", true, true, false,
         [](auto& c) {
             // Unchecking the time stamp clears proof; rechecking re-enables the controls but
             // leaves proof false, so the result falls back to cadesType 5.
             c.setTimestamp(false);
             c.setTimestamp(true);
         },
         false, true, 5, 2},
        {"proof ignored while disabled", false, false, false, [](auto& c) { c.setProof(true); }, false, false, 1, 2},
        {"law unchecked by the user", false, false, true, [](auto& c) { c.setLaw(false); }, false, false, 1, 2},
        {"law checked by the user", true, false, false, [](auto& c) { c.setLaw(true); }, false, true, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto request = requestWith({{u"A", u"CA", u"01.01.2025", u"01.01.2026"}});
        request.addTimestamp = c.timestamp;
        request.addProofAttrs = c.proof;
        request.lawSignature = c.law;
        request.currentTsp = u"http://tsp.example.com/";
        request.logoPath = u"/home/user/logo.jpg";
        CertificateChoice choice(request);
        // The action runs after construction, so the start-up rule that drops proof without a time
        // stamp has already applied before any setter.
        c.act(choice);
        EXPECT_EQ(choice.proof(), c.proofAfter);
        EXPECT_EQ(choice.timestampControlsEnabled(), c.timestampControls);
        // Logo controls have no flag of their own: they track the law box in every case.
        EXPECT_EQ(choice.logoControlsEnabled(), choice.law());
        // With a single row, shown position 0 is row 0.
        choice.select(0);
        const auto result = choice.accept();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->chosenIndex, 0);
        EXPECT_EQ(result->addTimestamp, choice.timestamp());
        EXPECT_EQ(result->addProofAttrs, c.proofAfter);
        EXPECT_EQ(result->lawSignature, choice.law());
        EXPECT_EQ(result->cadesType, c.cadesType);
        EXPECT_EQ(result->appearanceType, c.appearanceType);
        EXPECT_EQ(result->tspAddress, u"http://tsp.example.com/");
        EXPECT_EQ(result->logoPath, u"/home/user/logo.jpg");
    }
}

TEST(CertificateChoice, HeaderClicksChooseColumnAndDirection) {
    CertificateChoice choice(requestWith({
        {u"Bravo", u"CA 2", u"02.01.2025", u"01.01.2027"},
        {u"Alpha", u"CA 3", u"03.01.2025", u"01.01.2026"},
        {u"Charlie", u"CA 1", u"01.01.2025", u"01.01.2028"},
    }));
    struct Step {
        int clicked;
        int column;
        bool ascending;
        Order order;
    };
    // Start-up: subject ascending.
    EXPECT_EQ(choice.sortColumn(), 0);
    EXPECT_TRUE(choice.ascending());
    EXPECT_EQ(choice.order(), (Order{1, 0, 2}));
    // Each step starts from the state the previous one left. Rows are Bravo(0), Alpha(1),
    // Charlie(2). Issuers CA 2, CA 3, CA 1 give {2,0,1} ascending, and so do valid-from days 02,
    // 03, 01. Valid-to years 2027, 2026, 2028 give {1,0,2}.
    const Step steps[] = {
        {0, 0, false, {2, 0, 1}},  // the same column: descending
        {0, 0, true, {1, 0, 2}},   // and back
        {1, 1, true, {2, 0, 1}},   // another column: ascending
        {2, 2, true, {2, 0, 1}},  {2, 2, false, {1, 0, 2}},
        {3, 3, true, {1, 0, 2}},                             // from a descending column to another: ascending
        {3, 3, false, {2, 0, 1}}, {7, 3, false, {2, 0, 1}},  // no such column: nothing changes
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clicked);
        // Clicking the current column flips direction, and any other valid column starts
        // ascending. Column 7 is out of range, so column, direction and order stay as they were.
        choice.sortBy(step.clicked);
        EXPECT_EQ(choice.sortColumn(), step.column);
        EXPECT_EQ(choice.ascending(), step.ascending);
        EXPECT_EQ(choice.order(), step.order);
    }
}

TEST(CertificateChoice, RowsCompareByTheColumnsPriority) {
    const CertificateRow base{u"Subject", u"Issuer", u"From", u"To"};
    struct Case {
        const char* what;
        CertificateRow other;  // compared as base vs other
        int column;
        int sign;
    };
    // In each case the deciding field differs in a way that a later field in the chain would
    // contradict. The chains are: subject before issuer with valid-to last for column 0; issuer
    // then subject for 1; valid-from, subject, issuer, valid-to for 2; valid-to, subject, issuer,
    // valid-from for 3.
    const Case cases[] = {
        {"subject decides col 0 before issuer", {u"Subject b", u"A", u"From", u"To"}, 0, -1},
        {"issuer decides col 1 before subject", {u"A", u"Issuer b", u"From", u"To"}, 1, -1},
        {"col 1 falls back to subject", {u"Subject b", u"Issuer", u"A", u"A"}, 1, -1},
        {"col 2: valid from, then subject", {u"Subject b", u"A", u"From", u"A"}, 2, -1},
        {"col 2: issuer before valid to", {u"Subject", u"Issuer b", u"From", u"A"}, 2, -1},
        {"col 3: valid to, then subject", {u"A", u"Issuer", u"From", u"To b"}, 3, -1},
        {"col 3: issuer before valid from", {u"Subject", u"A", u"From b", u"To"}, 3, 1},
        {"col 0: valid to decides last", {u"Subject", u"Issuer", u"From", u"Tp"}, 0, -1},
        {"case does not count", {u"SUBJECT", u"issuer", u"FROM", u"to"}, 0, 0},
        {"equal rows", {u"Subject", u"Issuer", u"From", u"To"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int order = compareRows(base, c.other, c.column);
        // compareRows only promises a sign, so the result is folded to -1, 0 or 1; the swapped
        // call must give the opposite sign.
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
        const int reverse = compareRows(c.other, base, c.column);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
    // Case folding applies to Cyrillic as well as Latin text.
    EXPECT_EQ(compareRows({u"ИВАНОВ", u"УЦ", u"", u""}, {u"иванов", u"уц", u"", u""}, 0), 0);
}

// Russian collation, not code units: "Б" (U+0411) comes before "а" (U+0430)
// in a byte compare, "ё" (U+0451) after every other small letter, Latin
// before Cyrillic; here ё is an accented е and Cyrillic comes first.
TEST(CertificateChoice, SortsCyrillicByRussianCollation) {
    const std::vector<std::u16string> subjects = {u"Жук", u"Adams", u"Б",    u"ёж",  u"Яков",
                                                  u"а",   u"еж",    u"Ежов", u"вас", u"Ёлкин"};
    std::vector<CertificateRow> rows;
    for (const auto& subject : subjects) rows.push_back({subject, u"УЦ", u"01.01.2025", u"01.01.2026"});
    CertificateChoice choice(requestWith(rows));
    const std::vector<std::u16string> expected = {u"а",    u"Б",     u"вас", u"еж",   u"ёж",
                                                  u"Ежов", u"Ёлкин", u"Жук", u"Яков", u"Adams"};
    EXPECT_EQ(shownSubjects(choice), expected);
    // Clicking the already-sorted subject column turns it descending; with no ties here the order
    // is the exact reverse.
    choice.sortBy(0);
    EXPECT_EQ(shownSubjects(choice), std::vector<std::u16string>(expected.rbegin(), expected.rend()));
}

TEST(CertificateChoice, CaseBlindTiesFallToTheNextText) {
    CertificateChoice choice(requestWith({
        {u"ИВАНОВ И.И.", u"УЦ Б", u"", u""},
        {u"иванов и.и.", u"уц а", u"", u""},
        {u"Иванов И.И.", u"УЦ В", u"", u""},
    }));
    // The subjects match once case is ignored, so the issuer decides: уц а, УЦ Б, УЦ В give rows
    // 1, 0, 2.
    EXPECT_EQ(choice.order(), (Order{1, 0, 2}));
}

TEST(CertificateChoice, EqualRowsAreTheFirstEntryWhicheverIsSelected) {
    const CertificateRow same{u"Петров И.С.", u"УЦ", u"15.01.2025", u"15.04.2026"};
    CertificateChoice choice(requestWith({
        {u"Яковлев", u"УЦ", u"", u""},
        same,
        {u"Аксенов", u"УЦ", u"", u""},
        same,
    }));
    // Rows 1 and 3 are identical and keep request order behind Аксенов. Shown positions 1 and 2
    // both resolve to row 1, the first equal entry, while position 3 is Яковлев, row 0.
    ASSERT_EQ(choice.order(), (Order{2, 1, 3, 0}));
    for (const std::size_t shown : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(shown);
        choice.select(shown);
        EXPECT_EQ(choice.chosenIndex(), 1u);
        ASSERT_TRUE(choice.accept());
        // accept() can be called again and gives the same index.
        EXPECT_EQ(choice.accept()->chosenIndex, 1);
    }
    choice.select(3);
    EXPECT_EQ(choice.accept()->chosenIndex, 0);
}

TEST(CertificateChoice, SelectionFollowsItsRowThroughASort) {
    CertificateChoice choice(requestWith({
        {u"Б", u"", u"", u""},
        {u"А", u"", u"", u""},
        {u"В", u"", u"", u""},
    }));
    choice.select(0);  // "А"
    choice.sortBy(0);
    // Descending order is {2,0,1}, so selected row 1 moves to shown position 2. selectedRow
    // reports the position; chosenIndex reports the request index.
    EXPECT_EQ(choice.selectedRow(), 2u);
    EXPECT_EQ(choice.chosenIndex(), 1u);
}

TEST(CertificateChoice, NothingToAcceptWithoutASelectedRow) {
    CertificateChoice empty(requestWith({}));
    EXPECT_TRUE(empty.order().empty());
    EXPECT_FALSE(empty.canAccept());
    EXPECT_FALSE(empty.accept());
    empty.sortBy(1);  // a header click on an empty list is harmless
    // An empty list has no position 0, so this leaves nothing to accept.
    empty.select(0);
    EXPECT_FALSE(empty.canAccept());

    CertificateChoice one(requestWith({{u"A", u"", u"", u""}}));
    one.select(1);
    EXPECT_FALSE(one.canAccept());
    one.select(0);
    EXPECT_TRUE(one.canAccept());
    // nullopt clears the selection, and chosenIndex with it.
    one.select(std::nullopt);
    EXPECT_FALSE(one.canAccept());
    EXPECT_FALSE(one.chosenIndex());
}

TEST(CertificateChoice, ChosenServiceIsTrimmedAndStored) {
    struct Case {
        std::u16string chosen;
        bool taken;
        std::u16string expected;
    };
    // Only trailing whitespace is trimmed, so leading spaces survive. An address that is empty
    // after trimming is refused: the old one stays and storeCurrentTsp is not called.
    const Case cases[] = {
        {u"http://new.example/tsp", true, u"http://new.example/tsp"},
        {u"  http://new.example/tsp \t\r\n", true, u"  http://new.example/tsp"},
        {u"   ", false, u"http://old.example/"},
        {u"\t\n", false, u"http://old.example/"},
        {u"", false, u"http://old.example/"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> stored;
        auto request = requestWith({{u"A", u"", u"", u""}});
        request.addTimestamp = true;
        request.currentTsp = u"http://old.example/";
        request.storeCurrentTsp = [&](const std::u16string& address) { stored.push_back(address); };
        CertificateChoice choice(request);
        EXPECT_EQ(choice.takeChosenTsp(c.chosen), c.taken);
        EXPECT_EQ(choice.tspAddress(), c.expected);
        // A taken address is stored exactly once, already trimmed.
        EXPECT_EQ(stored, c.taken ? std::vector<std::u16string>{c.expected} : std::vector<std::u16string>{});
        choice.select(0);
        EXPECT_EQ(choice.accept()->tspAddress, c.expected);
    }
    // No store given: the choice is still taken.
    CertificateChoice unstored(requestWith({}));
    EXPECT_TRUE(unstored.takeChosenTsp(u"http://x/"));
    EXPECT_EQ(unstored.tspAddress(), u"http://x/");
}

TEST(CertificateChoice, VeryLongTextsSortAndAccept) {
    // The rows share a 20000-character prefix, so the comparison runs to the final letter. А sorts
    // before б regardless of case, giving {1,0}, and shown position 1 is row 0.
    const std::u16string longText(20000, u'Щ');
    CertificateChoice choice(requestWith({
        {longText + u"б", longText, longText, longText},
        {longText + u"А", longText, longText, longText},
    }));
    EXPECT_EQ(choice.order(), (Order{1, 0}));
    choice.select(1);
    EXPECT_EQ(choice.accept()->chosenIndex, 0);
}

}  // namespace
}  // namespace zv::ui
