#pragma once

#include "tags/platform_tag_reader.h"

#include <memory>

namespace tags {

class TagHelper;

// Reads tags through TagLib: each metadata() call opens the file with a
// TagWriter on the reader's own helper process, reads its property map and
// saves its cover. One reader keeps one long-lived helper; a read that
// outlasts its time-out kills the helper, and the next read starts a new one.
// Reads may overlap: they queue on the helper and are answered in order; a
// read queued behind one that killed the helper goes to the new one.
class TagWriter2TagReader : public PlatformTagReader
{
public:
    // How often a read is sent when the helpers it was queued on stop before
    // they reach it.
    static constexpr int kMaxAttempts = 3;
    // Reads waiting in its socket keep the helper working while their
    // replies travel back and the next requests are made. On a busy machine
    // a reply's thread and the one that sends the next request are woken
    // late, often by milliseconds: with four reads in hand a helper waited a
    // third of a scan for work, with sixteen it rarely runs dry.
    int pipelineDepth() const override { return 16; }

    explicit TagWriter2TagReader(TagReaderConfiguration configuration);
    ~TagWriter2TagReader() override;

    // A file TagLib does not take or a broken reply gives what could be
    // read (perhaps nothing), and the failure is printed. A read that says
    // nothing about the file fails, printed too: platform::TimeoutError when
    // it outlasts its time-out, platform::InconclusiveError when the helper
    // dies under it for another reason or the system will not open the file
    // (no permission). After dispose() it fails with DisposedException.
    QCoro::Task<TagMap> metadata(QString uri, std::optional<QString> coverFile,
                                 std::chrono::milliseconds timeout) override;
    Tags serialize(const QString &uri, const TagMap &map) const override;
    // metadata() and serialize() in one: the reply is decoded and mapped to
    // Tags on the helper connection's thread.
    QCoro::Task<Tags> parse(QString uri, std::optional<QString> coverFile,
                            std::chrono::milliseconds timeout) override;
    // Ends the helper process; reads still running end with what they have.
    QCoro::Task<> dispose() override;

    // serialize() with a given configuration (safe on any thread).
    static Tags serialize(const TagReaderConfiguration &configuration, const QString &uri, const TagMap &map);

private:
    struct Read;
    QCoro::Task<Read> read(QString uri, std::optional<QString> coverFile, std::chrono::milliseconds timeout,
                           bool withTags);

    std::shared_ptr<TagHelper> m_helper;
    bool m_disposed = false;
};

// The program's factory for the platform tag reader slot.
std::shared_ptr<PlatformTagReader> platformTagReaderFactoryImpl(const TagReaderConfiguration &configuration);

} // namespace tags
