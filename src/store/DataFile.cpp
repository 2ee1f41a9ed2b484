#include "store/DataFile.h"

#include "cipher/DECUtil.h"
#include "cipher/DataFileCipher.h"
#include "platform/AtomicFile.h"
#include "platform/LargePages.h"
#include "platform/WorkInParts.h"
#include "store/RestoreCopy.h"
#include "store/StoreError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kPlainMagic("\xFE\xFF\x00\x3C", 4);

// A large file is read, deciphered and turned into its document in parts, each on a thread of its
// own; below a few megabytes the threads would cost more than they save.
constexpr std::size_t kLeastBytesPerPart = std::size_t{2} << 20;
constexpr std::size_t kMostParts = 4;

void decipherInParts(std::uint8_t* data, std::size_t size, std::string keyPhrase)
{
    dec::DecryptDataInPlaceInParts(data, size, std::move(keyPhrase),
                                   PartsWorthRunning(size, kLeastBytesPerPart, kMostParts));
}

const QByteArray kCipherMagic("QV10", 4);

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        dec::SecureFill(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
    bytes.clear();
}

} // namespace

const QByteArray& DataFile::Header()
{
    static const QByteArray header("QV10, Quillaby v1.0 Data File \r\n\x1A", kHeaderLength);
    return header;
}

DataFile::DataFile(DataFileStatus* status)
    : m_status(status), m_keyPhrase(QString::fromLatin1(dec::kDefaultDataFileKeyPhrase))
{
}

DataFile::~DataFile()
{
    if (m_saving.valid())
        m_saving.wait();
}

void DataFile::SetPath(const QString& path)
{
    JoinSave();
    if (path != m_path) {
        m_damaged = false;
        m_path = path;
        RemoveStaleTemporary();
    }
}

void DataFile::RemoveStaleTemporary() const
{
    if (m_path.trimmed().isEmpty())
        return;
    // A save renames its temporary file into place, so one that is still there was left by a save
    // that never finished: a whole enciphered copy of the collection, perhaps with entries deleted
    // since, that nothing will ever read; the same for a restore killed before its rename. Only
    // what is recognisably such a copy goes: anything else of that name is not ours to remove,
    // nor is the copy of a restore still running, in this instance or another.
    const auto inFolderOf = [](const QString& path, const std::function<void(int, const QString&)>& clear) {
        const QFileInfo info(path);
        const int folder =
            ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        clear(folder, info.fileName());
        ::close(folder);
    };
    inFolderOf(TemporaryPath(),
               [](int folder, const QString& name) { ClearLeftover(folder, QFile::encodeName(name)); });
    // A restore writes beside the name itself, not beside what a link at it names.
    inFolderOf(m_path, RestoreCopy::ClearLeftovers);
}

bool DataFile::ClearLeftover(int folder, const QByteArray& name)
{
    struct stat there
    {
    };
    if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid() || there.st_nlink != 1)
        return false;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto done = qScopeGuard([fd] { ::close(fd); });
    // A restore holds its copy locked while it writes it; a copy nobody holds is one whose writer
    // has gone. Held here until it is removed, the copy cannot be taken up meanwhile.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return false;
    struct stat opened
    {
    };
    if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(fd, &opened) != 0 ||
        opened.st_dev != there.st_dev || opened.st_ino != there.st_ino || opened.st_nlink != 1)
        return false;
    // What a killed write left starts as every data file does, as far as it got.
    char start[4];
    ssize_t got = 0;
    do
        got = ::pread(fd, start, sizeof start, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    const QByteArrayView begun(start, got);
    if (!kCipherMagic.startsWith(begun) && !kPlainMagic.startsWith(begun))
        return false;
    return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT;
}

QString DataFile::TemporaryPath() const
{
    // Beside the file that a save replaces, which for a link is the file it names.
    const QString target = ResolveSaveTarget(m_path);
    const QString path = target.isEmpty() ? m_path : target;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString folder = path.left(path.size() - name.size());
    return folder + stem + QStringLiteral(".qvkz");
}

bool DataFile::IsReadOnly() const
{
    // The owner's write bit, not access(): the superuser may write anywhere, but a file the user
    // marked read-only must still be left alone.
    const QFileInfo info(m_path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

void DataFile::ReportReadOnly(bool readOnly)
{
    if (m_status)
        m_status->SetReadOnlyPanel(readOnly ? QStringLiteral("ReadOnly") : QString());
}

QString DataFile::KeyPhraseProblem(const QString& phrase)
{
    if (static_cast<std::size_t>(phrase.size()) > dec::MaxDataFileKeyPhraseLength())
        return QStringLiteral("is longer than %1 characters").arg(dec::MaxDataFileKeyPhraseLength());
    // Taken one byte per character: anything beyond Latin-1 would silently become "?".
    for (const QChar c : phrase) {
        if (c.unicode() > 0xFF)
            return QStringLiteral("holds characters outside Latin-1");
    }
    return {};
}

void DataFile::CheckKeyPhrase() const
{
    const QString problem = KeyPhraseProblem(m_keyPhrase);
    if (!problem.isEmpty())
        throw StoreError(
            QStringLiteral("The data file's key phrase %1, so the file cannot be read or written.")
                .arg(problem));
}

QByteArray DataFile::EncipherImage(const QByteArray& plainDocument) const
{
    CheckKeyPhrase();
    QByteArray image = Header() + plainDocument;
    CodeInPlace(image, kHeaderLength, m_keyPhrase, dec::EncryptDataInPlace);
    return image;
}

QByteArray DataFile::DecipherImage(const QByteArray& fileImage) const
{
    CheckKeyPhrase();
    QByteArray plain = fileImage.mid(kHeaderLength);
    CodeInPlace(plain, 0, m_keyPhrase, dec::DecryptDataInPlace);
    return plain;
}

void DataFile::CodeInPlace(QByteArray& bytes, qsizetype from, const QString& phrase, InPlaceCoder coder)
{
    coder(reinterpret_cast<std::uint8_t*>(bytes.data()) + from, static_cast<std::size_t>(bytes.size() - from),
          phrase.toLatin1().toStdString());
}

namespace {

// Gives the array room for `size` bytes, of which the first `filled` are kept: in an array of its
// own, the one left behind wiped.
void growWiping(QByteArray& bytes, qsizetype filled, qsizetype size)
{
    QByteArray larger = LargeByteArray(size);
    std::memcpy(larger.data(), bytes.constData(), static_cast<std::size_t>(filled));
    wipe(bytes);
    bytes = std::move(larger);
}

// Reads the file's bytes [at, end) to the same place of the array; where the file ended, else end.
qint64 readInto(int handle, QByteArray& bytes, qint64 at, qint64 end)
{
    while (at < end) {
        const ssize_t n = ::pread(handle, bytes.data() + at, static_cast<std::size_t>(end - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    return at;
}

// The bytes of a file that grew after the array was filled are read on to its end, straight into
// the array made larger, never through an array of their own.
void readOnToTheEnd(int handle, QByteArray& bytes)
{
    qint64 at = bytes.size();
    for (;;) {
        char next = 0;
        const ssize_t n = ::pread(handle, &next, 1, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        struct stat status
        {
        };
        const qint64 now = ::fstat(handle, &status) == 0 ? status.st_size : 0;
        growWiping(bytes, at, std::max(now, at + 1));
        bytes[at++] = next;
        dec::SecureFill(&next, 1, 0);
        at = readInto(handle, bytes, at, bytes.size());
        if (at < bytes.size()) {
            dec::SecureFill(bytes.data() + at, static_cast<std::size_t>(bytes.size() - at), 0);
            bytes.truncate(at);
            return;
        }
    }
}

} // namespace

QByteArray DataFile::ReadWhole(QFile& file)
{
    // One array of the file's size, read into at once (readAll grows its array as it reads); a
    // large file in parts at once, each mapping its own part of the array.
    const qint64 size = file.size();
    QByteArray image = LargeByteArray(size);
    auto wiped = qScopeGuard([&image] { wipe(image); });
    const int handle = file.handle();
    if (handle < 0 || !file.seek(0))
        return file.readAll();
    const std::size_t parts =
        PartsWorthRunning(static_cast<std::size_t>(size), kLeastBytesPerPart, kMostParts);
    // Part p takes [partStart(p), partStart(p + 1)).
    const auto partStart = [size, parts](std::size_t part) {
        return size * static_cast<qint64>(part) / static_cast<qint64>(parts);
    };
    std::vector<qint64> ends(parts);
    RunInParts(parts, [&](std::size_t part) {
        ends[part] = readInto(handle, image, partStart(part), partStart(part + 1));
    });
    // A file that shrank meanwhile is read up to where the first part came short; what later parts
    // read beyond it goes with the rest of the array.
    qint64 done = size;
    for (std::size_t part = 0; part < parts; ++part) {
        if (ends[part] < partStart(part + 1)) {
            done = ends[part];
            break;
        }
    }
    if (done < size) {
        dec::SecureFill(image.data() + done, static_cast<std::size_t>(size - done), 0);
        image.truncate(done);
    } else {
        readOnToTheEnd(handle, image);
    }
    wiped.dismiss();
    return image;
}

void DataFile::LoadImage(QByteArray& image, DataDocument& document)
{
    if (image.isEmpty())
        return;
    // The image is deciphered where it lies, and wiped whatever happens: while the document is
    // parsed, once its text has been taken from it.
    struct Wiper
    {
        QByteArray& bytes;
        std::future<void> wiping;
        ~Wiper()
        {
            if (wiping.valid())
                wiping.wait();
            wipe(bytes);
        }
    } wiper{image, {}};
    if (image.startsWith(kPlainMagic)) {
        m_damaged = true; // until the document has loaded
        document.Load(image);
        m_damaged = false;
        return;
    }
    if (!image.startsWith(kCipherMagic) || image.size() < kHeaderLength) {
        m_damaged = true;
        return;
    }
    CheckKeyPhrase();
    CodeInPlace(image, kHeaderLength, m_keyPhrase, decipherInParts);
    try {
        const QByteArrayView text = QByteArrayView(image).sliced(kHeaderLength);
        const std::size_t parts =
            PartsWorthRunning(static_cast<std::size_t>(text.size()), kLeastBytesPerPart, kMostParts);
        document.Load(text, parts, [&wiper] {
            try {
                wiper.wiping = std::async(std::launch::async, [&bytes = wiper.bytes] { wipe(bytes); });
            } catch (const std::system_error&) {
                // No thread to be had now: the image is wiped at the end, on this one.
            }
        });
    } catch (const StoreError&) {
        m_damaged = true;
    }
}

void DataFile::Read(DataDocument& document)
{
    JoinSave();
    m_damaged = false;
    QFile file(m_path);
    if (!file.exists()) {
        ReportReadOnly(false);
        return;
    }
    ReportReadOnly(IsReadOnly());
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    QByteArray image = ReadWhole(file);
    file.close();
    LoadImage(image, document);
}

namespace {

// A hash of samples of the file: its first and last 64 KiB and sixteen 4 KiB blocks between.
// Together with the size and the change times it tells an unchanged file from a changed one
// without reading all of a large file on every key of the search box. The file is the data file
// as read, or the temporary file just written before it replaces the data file; it is read where
// the samples lie, so that its offset stays where it was.
quint64 sampledHash(int fd, qint64 size)
{
    constexpr qint64 kEdge = 64 * 1024;
    constexpr qint64 kBlock = 4 * 1024;
    constexpr int kBlocks = 16;
    QByteArray samples;
    const auto take = [fd, &samples](qint64 offset, qint64 length) {
        const qsizetype at = samples.size();
        samples.resize(at + length);
        const ssize_t n = ::pread(fd, samples.data() + at, static_cast<std::size_t>(length), offset);
        samples.resize(at + (n < 0 ? 0 : n));
    };
    if (size <= 2 * kEdge + kBlocks * kBlock) {
        take(0, size);
    } else {
        take(0, kEdge);
        for (int i = 1; i <= kBlocks; ++i)
            take(size * i / (kBlocks + 1), kBlock);
        take(size - kEdge, kEdge);
    }
    const quint64 hash = std::hash<std::string_view>()(std::string_view(samples.constData(), samples.size()));
    wipe(samples);
    return hash;
}

qint64 nanoseconds(const struct timespec& time)
{
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::shared_ptr<const DataDocument> DataFile::ReadShared()
{
    return KeptOrRead();
}

std::shared_ptr<DataDocument> DataFile::KeptOrRead()
{
    JoinSave();
    m_damaged = false;
    struct stat status
    {
    };
    if (m_path.isEmpty() || ::stat(QFile::encodeName(m_path).constData(), &status) != 0) {
        ReportReadOnly(false);
        ForgetKept();
        return std::make_shared<DataDocument>();
    }
    ReportReadOnly(IsReadOnly());
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        ForgetKept();
        return std::make_shared<DataDocument>();
    }
    const qint64 size = file.size();
    const qint64 modifiedNs = nanoseconds(status.st_mtim);
    const qint64 changedNs = nanoseconds(status.st_ctim);
    const quint64 hash = sampledHash(file.handle(), size);
    if (m_snapshot.document && m_snapshot.path == m_path && m_snapshot.size == size &&
        m_snapshot.modifiedNs == modifiedNs && m_snapshot.changedNs == changedNs &&
        m_snapshot.inode == status.st_ino && m_snapshot.hash == hash) {
        m_damaged = m_snapshot.damaged;
        return m_snapshot.document;
    }
    QByteArray image = ReadWhole(file);
    file.close();
    auto document = std::make_shared<DataDocument>();
    LoadImage(image, *document);
    m_snapshot = {m_path, size,      modifiedNs, changedNs, static_cast<quint64>(status.st_ino),
                  hash,   m_damaged, document};
    ++m_version;
    return document;
}

void DataFile::ForgetKept()
{
    if (m_snapshot.document)
        ++m_version;
    m_snapshot = {};
}

std::shared_ptr<DataDocument> DataFile::ReadForChange()
{
    std::shared_ptr<DataDocument> document = KeptOrRead();
    // Only the snapshot and this caller hold it: no reader is left to see the change.
    if (document == m_snapshot.document && document.use_count() > 2) {
        auto copy = std::make_shared<DataDocument>();
        copy->CopyFrom(*document);
        document = copy;
    }
    m_changing = document;
    m_changingVersion = m_version;
    // From here until the change is saved the kept document is not the file's.
    ForgetKept();
    return document;
}

bool DataFile::SaveChange(const std::shared_ptr<DataDocument>& document, ChangeVersions* versions)
{
    // Taken now: a change saved while this one's waiter runs the event loop reads for change too.
    const bool baseKnown = document && m_changing.lock() == document;
    const quint64 base = m_changingVersion;
    m_changing.reset();
    ForgetKept();
    if (!ReadyToSave())
        return false;
    // Until it has ended, every other call waits for the save: nothing else touches the document.
    m_savingDocument = document;
    // Whoever ends this save puts its outcome here. A call made while the waiter runs the event
    // loop ends it before its own save starts, and that save's outcome is its own.
    const auto ownOutcome = std::make_shared<std::optional<SaveOutcome>>();
    m_savingOutcome = ownOutcome;
    // A copy: a call made while it waits may set another waiter.
    const SaveWaiter waiter = m_saveWaiter;
    // A save that runs while the event loop goes on yields the processor to what the user waits
    // for meanwhile (the browser sending a log-on form); a save the caller blocks on does not.
    const bool yielding = static_cast<bool>(waiter);
    m_saving = std::async(std::launch::async, [&document = *document, target = Target(), yielding] {
        if (yielding)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        return WriteDocument(document, target);
    });
    if (waiter)
        waiter([this, ownOutcome] {
            // Not ended by another call yet: the running save is still this one.
            return ownOutcome->has_value() ||
                   m_saving.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    if (!ownOutcome->has_value())
        JoinSave();
    const SaveOutcome outcome = **ownOutcome;
    if (!outcome.written)
        throw StoreError(outcome.error);
    if (versions)
        *versions = {baseKnown && outcome.version != 0, base, outcome.version};
    return true;
}

void DataFile::JoinSave()
{
    if (!m_saving.valid())
        return;
    const std::shared_ptr<std::optional<SaveOutcome>> outcome = std::move(m_savingOutcome);
    m_savingOutcome.reset();
    *outcome = CompleteSave();
}

DataFile::SaveOutcome DataFile::CompleteSave()
{
    SaveOutcome outcome = m_saving.get();
    const std::shared_ptr<DataDocument> document = std::move(m_savingDocument);
    m_savingDocument.reset();
    struct stat status
    {
    };
    if (!outcome.written || ::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return outcome;
    m_snapshot = {m_path,
                  static_cast<qint64>(status.st_size),
                  nanoseconds(status.st_mtim),
                  nanoseconds(status.st_ctim),
                  static_cast<quint64>(status.st_ino),
                  outcome.hash,
                  false,
                  document};
    outcome.version = ++m_version;
    return outcome;
}

namespace {

// Pieces of the document's text of about this size go to the cipher and the file while the next
// is being written: small enough that the work overlaps over most of a small file, large enough
// that handing them over costs nothing worth counting.
constexpr qsizetype kTextPieceBytes = 512 * 1024;

// The pieces of the text on their way from the writer to the cipher's thread. Pieces still
// queued when it goes hold text in the clear, and are wiped.
class PieceQueue
{
public:
    PieceQueue() = default;
    PieceQueue(const PieceQueue&) = delete;
    PieceQueue& operator=(const PieceQueue&) = delete;
    ~PieceQueue()
    {
        for (QByteArray& piece : m_pieces)
            wipe(piece);
    }

    void Push(QByteArray&& piece)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pieces.push_back(std::move(piece));
        }
        m_changed.notify_one();
    }
    // A piece the cipher's thread is done with, for the writer to write the next one into.
    void GiveBack(QByteArray&& piece)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_spares.push_back(std::move(piece));
    }
    // An array given back, or an empty one.
    QByteArray TakeSpare()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spares.empty())
            return {};
        QByteArray spare = std::move(m_spares.back());
        m_spares.pop_back();
        return spare;
    }
    // No more pieces come.
    void Close()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_one();
    }
    // The next piece; nothing once the queue is closed and empty.
    std::optional<QByteArray> Pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pieces.empty() || m_closed; });
        if (m_pieces.empty())
            return std::nullopt;
        QByteArray piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        return piece;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    std::vector<QByteArray> m_spares;
    bool m_closed = false;
};

bool encipherAndWrite(const DataDocument& document, dec::DataFileEncipherer& encipherer,
                      const PieceSink& write)
{
    // The cipher and the file take each piece of the text while the next is being written.
    PieceQueue queue;
    std::future<bool> written = std::async(std::launch::async, [&] {
        bool ok = true;
        while (std::optional<QByteArray> piece = queue.Pop()) {
            if (!ok) {
                wipe(*piece);
                continue;
            }
            encipherer.EncipherInPlace(reinterpret_cast<std::uint8_t*>(piece->data()),
                                       static_cast<std::size_t>(piece->size()));
            ok = write(piece->constData(), static_cast<std::size_t>(piece->size()));
            queue.GiveBack(std::move(*piece));
        }
        return ok;
    });
    {
        // However the writing ends, the cipher's thread is told that no more pieces come.
        const auto closer = qScopeGuard([&queue] { queue.Close(); });
        document.WriteInPieces(kTextPieceBytes, [&queue](QByteArray&& piece) {
            queue.Push(std::move(piece));
            return queue.TakeSpare();
        });
    }
    return written.get();
}

} // namespace

DataFile::SaveOutcome DataFile::WriteDocument(const DataDocument& document, const SaveTarget& target)
{
    SaveOutcome outcome;
    try {
        dec::DataFileEncipherer encipherer(target.phrase.toLatin1().toStdString());
        // A collection of passwords is for its owner's eyes only; an existing file keeps its mode.
        AtomicWrite how;
        how.temporaryPath = target.temporaryPath;
        how.newFileMode = S_IRUSR | S_IWUSR;
        how.releaseReplacedAside = true;
        // The hash of the samples is taken from the file as written, before it replaces the old.
        how.written = [&outcome](int fd, off_t size) { outcome.hash = sampledHash(fd, size); };
        outcome.written = ReplaceFileAtomicallyInPieces(
            target.path,
            [&](const PieceSink& write) {
                return write(Header().constData(), kHeaderLength) &&
                       encipherAndWrite(document, encipherer, write);
            },
            &outcome.error, how);
    } catch (const StoreError& error) {
        outcome.written = false;
        outcome.error = error.message();
    } catch (const std::exception& error) {
        outcome.written = false;
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

DataFile::SaveTarget DataFile::Target() const
{
    return {m_path, m_keyPhrase, TemporaryPath()};
}

bool DataFile::PrepareWrite()
{
    JoinSave();
    if (m_damaged) {
        throw StoreError(
            QStringLiteral("The data file \"%1\" could not be read, so it was not overwritten and "
                           "nothing was saved. Restore it from a backup or open another file.")
                .arg(m_path));
    }
    const bool readOnly = IsReadOnly();
    ReportReadOnly(readOnly);
    return !readOnly;
}

bool DataFile::ReadyToSave()
{
    if (!PrepareWrite())
        return false;
    if (!QFileInfo::exists(m_path) && m_path.trimmed().isEmpty())
        return false;
    CheckKeyPhrase();
    return true;
}

bool DataFile::Write(const DataDocument& document)
{
    JoinSave();
    // A write of another document replaces the file the kept one was read from.
    ForgetKept();
    if (!ReadyToSave())
        return false;
    const SaveOutcome outcome = WriteDocument(document, Target());
    if (!outcome.written)
        throw StoreError(outcome.error);
    return true;
}
