// DocumentLoader: loads a file into a document on a thread of its own, so that the window
// stays responsive while a large file is read; the caller watches its progress and may
// cancel it.
#pragma once

#include "documentfile.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <thread>

class DocumentLoader : public QObject {
    Q_OBJECT
public:
    explicit DocumentLoader(QObject* parent = nullptr);
    // Cancels a load that is still running.
    ~DocumentLoader() override;

    // Starts reading `path`; finished() follows on this object's thread. A load already
    // running is cancelled first.
    void start(const QString& path);
    // Stops the load at once and drops what it read: finished() does not follow. A load that
    // has ended but whose finished() is still on its way counts as running.
    void cancel();
    // From start() until finished() is emitted or the load is cancelled.
    bool isLoading() const { return loading_; }
    Position bytesRead() const { return progress_.bytesRead; }
    Position bytesExpected() const { return progress_.bytesExpected; }

    // After finished(): the loaded document, or the load's ScrivoraError thrown. Once only.
    Document takeDocument();

signals:
    void finished();

private:
    void join();

    LoadProgress progress_;
    std::thread thread_;
    std::optional<Document> document_;
    std::exception_ptr error_;
    bool loading_ = false;
    unsigned generation_ = 0; // tells a finished load from a cancelled one
};
