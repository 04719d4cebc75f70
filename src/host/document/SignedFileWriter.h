#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "host/document/DataSource.h"
#include "host/document/IncrementalUpdate.h"

namespace zv::host {

class PdfDocument;

// Saves one signature: the original bytes and the update go to a temporary
// file beside the document (written on a second thread); meanwhile
// computeValue reads the covered bytes through a data source (the original
// from the document, the update from memory: the same bytes the file gets)
// and answers the DER signature, which is embedded as hex (zero-padded) into
// the placeholder; the temporary file, flushed to disk unless the caller
// flushes later (Flush::Later), then replaces the document. On any failure
// the document is untouched and the temporary file removed. A value longer
// than the placeholder is an error, never cut.
//
// Placement::AppendInPlace, for callers that sign copies of their own (the
// batch tools): the update goes straight after the document's own bytes,
// which are never written, and is cut off again on any failure. No second
// file is made, but a crash during the save can leave the update unsigned.
//
// Placement::SeparateFile, for callers that keep the document and want the
// signed one elsewhere (the batch tools' large documents): the original
// bytes and the update go into `separateFile`, an existing file of the
// caller's that is emptied first and written like the temporary copy; the
// document is only read, and nothing is renamed. On any failure the file is
// emptied again; removing it is the caller's.
//
// A large document's copy is flushed on its own thread even with
// Flush::Later: it costs nothing there, and the caller's later flush finds
// little left to write.
class SignedFileWriter {
public:
    using ComputeValue = std::function<std::vector<std::uint8_t>(ZvDataSource_& data)>;
    enum class Flush { Now, Later };
    enum class Placement { TemporaryCopy, AppendInPlace, SeparateFile };
    static void write(PdfDocument& document, const IncrementalUpdate::Bytes& update, const ComputeValue& computeValue,
                      Flush flush, Placement placement = Placement::TemporaryCopy,
                      const std::filesystem::path& separateFile = {});
};

}  // namespace zv::host
