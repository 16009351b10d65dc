#pragma once

#include "core/io/FileStamp.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

// Replaces a whole file so that readers see either the old bytes or all of the
// new ones: the bytes go to a temporary file beside the target, which takes
// the target's place only once every byte has been written and synced. Any
// failure discards the temporary file and leaves the target byte-identical.
//
// QSaveFile alone does not guarantee this: when its final buffered flush fails
// (full disk, quota, file-size limit) Qt 6.4's commit() still renames the
// truncated file over the target, and opened unbuffered it lets a short write
// pass unnoticed.
//
// One use per object: open(), write() as many pieces as needed, optionally
// sync() to have every byte on disk before a last look around, commit().
// After the first failure every call does nothing and returns false, and
// errorString() names the cause.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString path);
    // Discards an uncommitted write.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    const QString &path() const { return m_path; }

    // Creates the temporary file in the target's folder, which must exist.
    bool open();
    // Appends all of `bytes` to the temporary file.
    bool write(QByteArrayView bytes);
    // Gives the temporary file this owner and group where the process may:
    // both as root, the group alone for a member of it; elsewhere they stay
    // the writer's, which is no failure. True when the file has both now.
    // Before setPermissions(): a change of owner clears the setuid and
    // setgid bits.
    bool keepOwner(unsigned uid, unsigned gid);
    // Gives the temporary file these permission bits (st_mode & 07777), which
    // it keeps once it replaces the target; QSaveFile alone drops setuid,
    // setgid and the sticky bit.
    bool setPermissions(unsigned mode);
    // Flushes and syncs the temporary file: once true, commit() only moves it.
    bool sync();
    // The temporary file's attributes after the last write (no hash): the
    // target's once committed, since the move keeps them. None before
    // open() or after a failure.
    std::optional<FileStamp> stamp() const;
    // Syncs the temporary file unless done, and moves it over the target.
    bool commit();
    // Discards the temporary file; the target stays as it was.
    void cancel();

    bool failed() const { return m_failed; }
    // The French cause of the first failure (FileErrorText); null when none.
    const QString &errorString() const { return m_error; }
    // The errno of the first failure; 0 when only Qt's text was available.
    int errorCode() const { return m_errorCode; }

    // open(), setPermissions(*mode) when given, write(bytes), commit() in one
    // call; on failure *error receives errorString().
    static bool writeFile(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                          std::optional<unsigned> mode = std::nullopt);

private:
    // Records the first failure (its French text when `code` has one, else
    // `qtText`, else Qt's text for `code`) and discards the temporary file.
    void fail(int code, const QString &qtText = QString());

    QString m_path;
    std::unique_ptr<QSaveFile> m_file; // set between open() and the end
    QString m_error;
    int m_errorCode = 0;
    bool m_failed = false;
    bool m_used = false;
    bool m_synced = false;
};
