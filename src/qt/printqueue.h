// A print job on a CUPS queue, with every step checked. Qt's own CUPS engine hands its
// finished file to cupsPrintFile() and drops the answer, so a queue that refuses jobs looked
// like a job printed. Here the pages go to a temporary PDF laid out like the printer's page,
// and the program sends that file itself: creating the job, every block of the file and the
// end of the document are checked, and a job that fails or is cancelled on the way is
// withdrawn from the queue.
#pragma once

#include <QTemporaryFile>

#include <QPdfWriter>

#include <functional>
#include <memory>

class QPrinter;

class PrintQueueJob {
public:
    // Reports the share of the file sent so far (0 to 1); returns false to cancel.
    using Progress = std::function<bool(double)>;

    // The pages for `printer`'s queue: its page layout and resolution, titled with its
    // document name. Throws ScrivoraError "Cannot start printing" when the temporary file
    // cannot be made.
    explicit PrintQueueJob(const QPrinter& printer);
    ~PrintQueueJob();

    // Where the pages are drawn; ended by the caller before send().
    QPdfWriter* pages() { return writer_.get(); }

    // Sends the pages to the queue as one job. Returns false when `progress` cancelled it
    // (the job is then withdrawn); throws ScrivoraError "Printing failed: REASON" when the
    // file could not be written or the print system refused or lost the job.
    bool send(const Progress& progress);

private:
    QString queue_;    // the queue's name, without an instance
    QString instance_; // an lpoptions instance of it, or empty
    QString title_;
    QString media_; // the page size's name, as the queue knows it
    QTemporaryFile file_;
    std::unique_ptr<QPdfWriter> writer_;
};
