/*
 * Implements the look-ahead of DocumentPipeline: take hands out documents strictly in order, with
 * at most one job held in the worker (sent_) and one computed here (ready_). A job is made by
 * prepared, computed either by computeHere or by the worker through sendAhead, and leaves through
 * take. discard, which the destructor also calls, abandons the worker and unlinks the temporaries
 * still held.
 */
#include "batch/DocumentPipeline.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace zv::batch {
namespace {

void removeTemporary(const DocumentJob& job) {
    // The result of unlink is ignored: a temporary that was never made, or is already gone, is not
    // an error.
    if (!job.temporary.empty()) ::unlink(job.temporary.c_str());
}

}  // namespace

DocumentPipeline::DocumentPipeline(const std::vector<DocumentEntry>& entries, Steps steps, DocumentWorker* worker)
    : steps_(std::move(steps)), worker_(worker) {
    // documents_ keeps the entry index of each document, so that take can check that entries come
    // in order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].isDirectory) documents_.push_back(i);
}

DocumentPipeline::~DocumentPipeline() { discard(); }

void DocumentPipeline::discard() {
    if (sent_) {
        // Ended before its temporary goes: it writes nothing any more.
        worker_->abandon();
        // Marked lost so that no later take sends to the abandoned worker.
        workerLost_ = true;
        removeTemporary(*sent_);
        sent_.reset();
    }
    if (ready_) {
        removeTemporary(*ready_);
        ready_.reset();
    }
}

DocumentJob DocumentPipeline::prepared(std::size_t document) const {
    DocumentJob job;
    job.entry = documents_[document];
    steps_.prepare(job);
    return job;
}

void DocumentPipeline::computeHere(DocumentJob& job) {
    // A job whose temporary failed keeps its copyError and its default outcome; the host never
    // sees it.
    if (job.copyError) return;
    job.outcome = steps_.compute(job);
    // Once open, the worker stays open; only loseWorker ends its use.
    if (steps_.opensWorker(job.outcome)) workerOpen_ = true;
}

void DocumentPipeline::loseWorker() {
    worker_->abandon();
    workerLost_ = true;
}

bool DocumentPipeline::sendAhead(std::size_t document) {
    // Also false past the last document, so the final take sends nothing.
    if (!workerUsable() || document >= documents_.size()) return false;
    DocumentJob job = prepared(document);
    if (job.copyError) {
        // Nothing to compute: ready as it is.
        ready_ = std::move(job);
        return true;
    }
    // On a failed send the job's temporary is removed, and take then computes the same document
    // here on a fresh one.
    if (!worker_->send(steps_.task(job))) {
        loseWorker();
        removeTemporary(job);
        return false;
    }
    sent_ = std::move(job);
    return true;
}

DocumentJob DocumentPipeline::received() {
    DocumentJob job = std::move(*sent_);
    sent_.reset();
    if (std::optional<DocumentOutcome> outcome = worker_->receive()) {
        job.outcome = std::move(*outcome);
        return job;
    }
    // The worker may have written part of the output: start it again here.
    loseWorker();
    removeTemporary(job);
    // sent_ always holds document next_, so prepared(next_) makes a new temporary for that same
    // document.
    job = prepared(next_);
    computeHere(job);
    return job;
}

DocumentJob DocumentPipeline::take(std::size_t entry) {
    // E.g. for the entries [a.pdf, dir.pdf, b.pdf], documents_ is {0, 2}: the calls must be
    // take(0) then take(2); calling take(1), or take(2) first, throws.
    if (next_ >= documents_.size() || documents_[next_] != entry)
        throw std::logic_error("documents are taken in order");
    // Nothing pending: the worker gets this document if it can take it, else it is computed here
    // before returning.
    if (!sent_ && !ready_ && !sendAhead(next_)) {
        ready_ = prepared(next_);
        computeHere(*ready_);
    }
    DocumentJob job;
    if (sent_) {
        // This process computes the next document meanwhile.
        if (!ready_ && next_ + 1 < documents_.size()) {
            ready_ = prepared(next_ + 1);
            computeHere(*ready_);
        }
        job = received();
    } else {
        job = std::move(*ready_);
        ready_.reset();
    }
    // Advanced before sendAhead, so that the worker gets the following document, not the one just
    // taken.
    ++next_;
    // The worker starts on the next one while this one is reported.
    if (!sent_ && !ready_) sendAhead(next_);
    return job;
}

}  // namespace zv::batch
