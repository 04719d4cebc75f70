// The PDF host's modification analysis: what classifying the revisions after
// a signature adds to opening the document the validation opens anyway.
//
//   zv_modification_bench [--benchmark_filter=...]
//
// Documents (in a temporary folder, removed at the end): a one-page PDF and
// a 200 MiB one (a large unused stream), each as signed (nothing follows the
// signed range) and with one update appended (an annotation on the page).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>

#include "BenchSupport.h"
#include "host/document/PdfDocument.h"
#include "host/validation/ModificationAnalysis.h"
#include "support/FileBytes.h"
#include "support/PdfBuilder.h"
#include "support/PdfRevisions.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargePadding = std::size_t{200} << 20;

std::string onePage(std::size_t padding) {
    testsupport::PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.add(testsupport::streamBody("BT /F1 24 Tf 72 720 Td (Page 1) Tj ET"));
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (padding != 0) pdf.add(testsupport::streamBody(std::string(padding, '%')));
    return pdf.finish();
}

std::string annotated(const std::string& base) {
    testsupport::PdfUpdate u;
    u.objects[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> /Annots [20 0 R] >>";
    u.objects[20] = "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /P 3 0 R >>";
    return testsupport::appendUpdate(base, u);
}

struct Document {
    fs::path signedFile, updatedFile;
    std::uint64_t signedEnd = 0;
};

class Files {
public:
    Files() {
        for (auto [doc, padding, name] :
             {std::tuple{&small_, std::size_t{0}, "small"}, std::tuple{&large_, kLargePadding, "large"}}) {
            const std::string base = onePage(padding);
            doc->signedFile = dir_.path() / (std::string(name) + ".pdf");
            doc->updatedFile = dir_.path() / (std::string(name) + "-updated.pdf");
            doc->signedEnd = base.size();
            testsupport::writeFile(doc->signedFile, base);
            testsupport::writeFile(doc->updatedFile, annotated(base));
        }
    }
    const Document& small() const { return small_; }
    const Document& large() const { return large_; }

private:
    zv::bench::TempFolder dir_{"zv-modification-bench"};
    Document small_, large_;
};

Files& files() {
    static Files instance;
    return instance;
}

// Opening alone: the validation's cost without the analysis.
void Open(benchmark::State& state, const Document& (Files::*which)() const, bool updated) {
    const Document& d = (files().*which)();
    for (auto _ : state) {
        auto document = zv::host::PdfDocument::open(updated ? d.updatedFile : d.signedFile);
        benchmark::DoNotOptimize(document->pageCount());
    }
}

// Opening and analysing the signature that ends at the signed revision.
void OpenAndAnalyse(benchmark::State& state, const Document& (Files::*which)() const, bool updated) {
    const Document& d = (files().*which)();
    for (auto _ : state) {
        auto document = zv::host::PdfDocument::open(updated ? d.updatedFile : d.signedFile);
        const auto report = zv::host::analyseModifications(*document, d.signedEnd);
        if (report.kind != (updated ? zv::host::ModificationClass::Annotations : zv::host::ModificationClass::None))
            state.SkipWithError("unexpected classification");
    }
}

BENCHMARK_CAPTURE(Open, SmallSigned, &Files::small, false);
BENCHMARK_CAPTURE(OpenAndAnalyse, SmallNothingFollows, &Files::small, false);
BENCHMARK_CAPTURE(Open, SmallUpdated, &Files::small, true);
BENCHMARK_CAPTURE(OpenAndAnalyse, SmallUpdated, &Files::small, true);
BENCHMARK_CAPTURE(Open, LargeSigned, &Files::large, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndAnalyse, LargeNothingFollows, &Files::large, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, LargeUpdated, &Files::large, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndAnalyse, LargeUpdated, &Files::large, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
