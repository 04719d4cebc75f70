#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <vector>

namespace zv::host {

// Objects of two revisions (two QPDF instances over the same file) compared
// as qpdf resolves them: dictionaries and arrays by content, with references
// to indirect objects compared as references (same number and generation);
// streams by their dictionary and raw data.

// The content of a and b (a and b themselves may be indirect).
bool sameContent(QPDFObjectHandle a, QPDFObjectHandle b);

// A value inside a dictionary or array: the same reference, or the same
// direct content.
bool sameMember(QPDFObjectHandle a, QPDFObjectHandle b);

// The keys whose values differ between two dictionaries (or stream
// dictionaries), sorted; a key only one of them has counts as different.
// A stream whose data changed reports the pseudo-key "stream data".
std::vector<std::string> changedKeys(QPDFObjectHandle before, QPDFObjectHandle after);

}  // namespace zv::host
