#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/DataSource.h"
#include "host/IncrementalUpdate.h"

namespace zv::host {

class PdfDocument;

// Saves one signature: the original bytes and the update go to a temporary
// file beside the document (written on a second thread); meanwhile
// computeValue reads the covered bytes through a data source (the original
// from the document, the update from memory: the same bytes the file gets)
// and answers the DER signature, which is embedded as hex (zero-padded) into
// the placeholder; the temporary file, flushed to disk unless the caller
// flushes later (flush false), then replaces the document. On any failure
// the document is untouched and the temporary file removed. A value longer
// than the placeholder is an error, never cut.
class SignedFileWriter {
public:
    using ComputeValue = std::function<std::vector<std::uint8_t>(ZvDataSource_& data)>;
    enum class Flush { Now, Later };
    static void write(PdfDocument& document, const IncrementalUpdate::Bytes& update, const ComputeValue& computeValue,
                      Flush flush);
};

}  // namespace zv::host
