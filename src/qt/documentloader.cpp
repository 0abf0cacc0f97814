// The load runs loadDocument() on a thread of its own, which keeps the outcome and posts
// the news to this object's thread; the result is only read after the thread was joined.
#include "documentloader.h"

#include "messagetexts.h"
#include "nativepath.h"
#include "scrivoraerror.h"

DocumentLoader::DocumentLoader(QObject* parent) : QObject(parent) {}

DocumentLoader::~DocumentLoader() {
    cancel();
}

void DocumentLoader::start(const QString& path) {
    cancel();
    progress_.bytesRead = 0;
    progress_.bytesExpected = 0;
    progress_.cancelled = false;
    document_.reset();
    error_ = nullptr;
    loading_ = true;
    const unsigned generation = ++generation_;
    thread_ = std::thread([this, path, generation] {
        try {
            document_ = loadDocument(nativeName(path), &progress_);
        } catch (const LoadCancelled&) {
            return; // cancel() does the rest
        } catch (...) {
            error_ = std::current_exception();
        }
        // Posted to this object's thread; dropped with the object.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != generation_ || !loading_)
                    return; // cancelled after the load had ended
                join();
                loading_ = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

void DocumentLoader::cancel() {
    progress_.cancelled = true;
    join();
    ++generation_;
    loading_ = false;
    document_.reset();
    error_ = nullptr;
}

Document DocumentLoader::takeDocument() {
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    if (!document_)
        throw ScrivoraError(messagetexts::FailedToLoad);
    Document document = std::move(*document_);
    document_.reset();
    return document;
}

void DocumentLoader::join() {
    if (thread_.joinable())
        thread_.join();
}
