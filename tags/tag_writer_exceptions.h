#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tags {

// Base of every failure of the tag writer.
class TagWriterException : public std::exception
{
public:
    const char *what() const noexcept override { return "[TagWriter] failed"; }
};

// The file cannot be opened or TagLib does not accept it.
class InvalidFileException : public TagWriterException
{
public:
    const char *what() const noexcept override { return "[TagWriter] the file cannot be read by TagLib"; }
};

// The file could not be saved; it is as it was before the save.
class SaveException : public TagWriterException
{
public:
    explicit SaveException(const QString &reason = {})
        : m_reason(reason),
          m_what("[TagWriter] the file could not be saved"
                 + (reason.isEmpty() ? std::string() : ": " + reason.toStdString()))
    {
    }
    // Why, as the helper said it; may be empty.
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_reason;
    std::string m_what;
};

// The file, or its folder, does not let us write; it is unchanged.
class ReadOnlyFileException : public SaveException
{
public:
    using SaveException::SaveException;
};

// The disk (or the user's quota) had no room for the save; the file is
// unchanged.
class DiskFullException : public SaveException
{
public:
    using SaveException::SaveException;
};

// Another program changed or replaced the file after it was opened; nothing
// was written. Opening the file again reads its new state.
class FileChangedException : public SaveException
{
public:
    using SaveException::SaveException;
};

// The file holds tags that TagLib does not read, or that a save would not
// write back as they are: a save would lose or change them, so nothing was
// written.
class UnreadTagsException : public SaveException
{
public:
    using SaveException::SaveException;
};

// The audio of a WAV or AIFF file has no recorded end (it was written as a
// stream): a tag written after it would be taken for audio. Nothing was
// written.
class UnknownAudioLengthException : public SaveException
{
public:
    using SaveException::SaveException;
};

// The picture cannot be stored in the file (format, type or file type).
class SetCoverException : public TagWriterException
{
public:
    const char *what() const noexcept override { return "[TagWriter] the picture was refused"; }
};

// An operation after dispose.
class DisposedException : public TagWriterException
{
public:
    const char *what() const noexcept override { return "[TagWriter] has been disposed"; }
};

// The tag did not take a property (set) or kept it (removal).
class PropertyRefusedException : public TagWriterException
{
public:
    explicit PropertyRefusedException(const QString &key)
        : m_key(key), m_what("[TagWriter] the property was refused: " + key.toStdString())
    {
    }
    const QString &key() const { return m_key; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_key;
    std::string m_what;
};

// Pictures remained in the file after their removal.
class RemoveCoverException : public TagWriterException
{
public:
    const char *what() const noexcept override { return "[TagWriter] the pictures could not be removed"; }
};

// The cover picture could not be written to its file, or the helper process
// that holds the file stopped; the message says which.
class TagWriterIoException : public TagWriterException
{
public:
    explicit TagWriterIoException(std::string message) : m_what("[TagWriter] " + std::move(message)) {}
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

} // namespace tags
