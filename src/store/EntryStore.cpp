/*
 * Reads and writes the entries of the data file, each a link element under linkslist, next to an
 * autonumber counter and an admin block. Reads take a shared document from m_file. Each write
 * takes the document from ReadForChange, stops if PrepareWrite fails, edits the links and hands
 * the document to SaveChange, which saves it and records an EntryChange against the versions
 * before and after so that ChangesBetween can replay them. FillBlock turns one link into a caBlock
 * through LinkFields. OpenXMLData keeps one document and a date reader for a run of ReadXMLData
 * calls by position until CloseXMLData drops them.
 */
#include "store/EntryStore.h"

#include "platform/Windows1252.h"
#include "store/StoreError.h"
#include "store/ValueConversions.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Walks index steps from the first link: index 2 gives first, next, next. A negative index, or one
// at or past the end of the list, gives a null node.
pugi::xml_node linkAt(pugi::xml_node list, int index)
{
    if (index < 0)
        return {};
    pugi::xml_node link = DataDocument::FirstLink(list);
    for (int i = 0; link && i < index; ++i)
        link = DataDocument::NextLink(link);
    return link;
}

// The entry at the position of a write; raises StoreError when there is none.
pugi::xml_node linkToWrite(pugi::xml_node list, int index)
{
    const pugi::xml_node link = linkAt(list, index);
    if (!link) {
        throw StoreError(
            QStringLiteral("There is no entry at position %1 of the data file; nothing was saved.")
                .arg(index));
    }
    return link;
}

int countLinks(pugi::xml_node list)
{
    int count = 0;
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link))
        ++count;
    return count;
}

QString text(pugi::xml_node link, const char* name)
{
    return DataDocument::AttributeText(link, name);
}

// The entry's id as StrictToInt reads it (raising on an empty or bad one), without building a
// string for the plain digits nearly every id is: a read by id walks every entry.
int idOf(pugi::xml_node link)
{
    const char* value = DataDocument::FindAttribute(link, "id").value();
    int id = 0;
    int digits = 0;
    for (const char* c = value; *c; ++c, ++digits) {
        // A non-digit or a tenth digit hands the whole text to StrictToInt, which settles signs,
        // blanks and overflow; nine digits reach at most 999999999, which fits an int.
        if (*c < '0' || *c > '9' || digits == 9)
            return StrictToInt(text(link, "id"));
        id = id * 10 + (*c - '0');
    }
    // "42" gives 4, then 42; an empty or missing id reaches StrictToInt with an empty string and
    // raises.
    return digits == 0 ? StrictToInt(QString()) : id;
}

// True only for a non-empty id value; the reads by id use this to skip links without an id, since
// idOf would raise on them.
bool hasId(pugi::xml_node link)
{
    return *DataDocument::FindAttribute(link, "id").value() != 0;
}

// The attributes an entry is read from, each found once in a single walk over the link's
// attributes: looked up one by one, every field walked them all again (names ignoring ASCII case,
// the first of a name counting, as a look-up finds it).
class LinkFields
{
public:
    enum Field
    {
        Name,
        Website,
        WebsiteF,
        Pass,
        Keywords,
        Folder,
        Args,
        Browser,
        Window,
        Comment,
        Author,
        Summary1,
        Summary2,
        Id,
        IRating,
        IImportant,
        Page,
        BPing,
        BBad,
        BTrack,
        BHot,
        BVHot,
        BPrivate,
        BHide,
        Specific,
        Deleted,
        DtCreated,
        DtModif,
        DtUpdat,
        DtHttp,
        DtLastV,
        DtPing,
        Count,
        FieldCount
    };

    // Only the first attribute of each name is kept. An empty value is a non-null pointer, so it
    // still counts as found, and a later duplicate is ignored.
    explicit LinkFields(pugi::xml_node link)
    {
        for (pugi::xml_attribute a = link.first_attribute(); a; a = a.next_attribute()) {
            const int field = fieldNamed(a.name());
            if (field >= 0 && m_values[static_cast<std::size_t>(field)] == nullptr)
                m_values[static_cast<std::size_t>(field)] = a.value();
        }
    }

    QString Text(Field field) const { return QString::fromUtf8(Raw(field)); }
    const char* Raw(Field field) const
    {
        const char* value = m_values[static_cast<std::size_t>(field)];
        // A missing field reads as an empty string, so Text and Rating treat missing and empty
        // alike.
        return value ? value : "";
    }
    // The attribute text is turned back into Windows-1252 bytes, the reverse of what setNote
    // writes.
    QByteArray Note(Field field) const { return TextToWindows1252(Text(field)); }
    // 0 when missing or empty; otherwise strict, clamped to 0..10.
    int Rating(Field field) const
    {
        const QString value = Text(field);
        // "7" gives 7, "15" gives 10 and "-3" gives 0; text that is not a number raises from
        // StrictToInt.
        return value.isEmpty() ? 0 : std::clamp(StrictToInt(value), 0, 10);
    }

private:
    static int fieldNamed(const char* name)
    {
        // Listed in the order of Field, so the index found is the Field value itself.
        static constexpr std::array<std::string_view, FieldCount> kNames = {
            "name",    "website",    "websitef", "pass",     "keywords", "folder",    "args",
            "browser", "window",     "comment",  "author",   "summary1", "summary2",  "id",
            "irating", "iimportant", "page",     "bping",    "bbad",     "btrack",    "bhot",
            "bvhot",   "bprivate",   "bhide",    "specific", "deleted",  "dtcreated", "dtmodif",
            "dtupdat", "dthttp",     "dtlastv",  "dtping",   "count"};
        // Names of up to 16 characters are lowered into this buffer; a longer one matches no field
        // and returns -1.
        char lower[16];
        std::size_t n = 0;
        for (; name[n] != 0; ++n) {
            if (n == sizeof lower)
                return -1;
            const char c = name[n];
            // Only ASCII A to Z is lowered: "dtLastV" becomes "dtlastv" and finds DtLastV.
            lower[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const std::string_view key(lower, n);
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (kNames[i] == key)
                return static_cast<int>(i);
        }
        return -1;
    }

    // A null pointer means no attribute of that name was seen.
    std::array<const char*, FieldCount> m_values{};
};

// Writes the attributes of one link: an existing link's attributes keep their places, a new
// link's are appended without looking for them first (a new link has none, and the look-up of
// every attribute among those already set adds up over thousands of new links).
struct LinkWriter
{
    pugi::xml_node link;
    // True only for a link just appended during this write; put then appends without first looking
    // for the attribute.
    bool fresh = false;

    void put(const char* name, const QString& value) const
    {
        if (fresh)
            DataDocument::AppendAttribute(link, name, value);
        else
            DataDocument::SetAttribute(link, name, value);
    }
};

void set(const LinkWriter& link, const char* name, const QString& value)
{
    link.put(name, value);
}

void setNumber(const LinkWriter& link, const char* name, int value)
{
    link.put(name, QString::number(value));
}

void setFlag(const LinkWriter& link, const char* name, bool value)
{
    link.put(name, FlagToText(value));
}

void setDate(const LinkWriter& link, const char* name, const QDateTime& value)
{
    link.put(name, DateToText(value));
}

void setNote(const LinkWriter& link, const char* name, const QByteArray& value)
{
    link.put(name, Windows1252ToText(value));
}

// The attributes from id to Specific, in the order both writers set them.
void setCommonAttributes(const LinkWriter& link, const caBlock& block)
{
    // The names are written in mixed case such as "websiteF" and "iRating"; LinkFields matches
    // them ignoring ASCII case, so they read back.
    setNumber(link, "id", block.id);
    set(link, "name", block.name);
    set(link, "website", block.website);
    set(link, "websiteF", block.websiteF);
    set(link, "pass", block.pass);
    set(link, "keywords", block.keywords);
    // Notes are Windows-1252 bytes in caBlock and stored as text in the file; LinkFields::Note
    // converts back.
    setNote(link, "comment", block.comment);
    setNote(link, "summary1", block.summary1);
    setNote(link, "summary2", block.summary2);
    setNumber(link, "page", block.page);
    set(link, "folder", block.folder);
    set(link, "args", block.args);
    setNumber(link, "iRating", block.iRating);
    setNumber(link, "iImportant", block.iImportant);
    setFlag(link, "bPing", block.bPing);
    setFlag(link, "bBad", block.bBad);
    setFlag(link, "bTrack", block.bTrack);
    setFlag(link, "bHot", block.bHot);
    setFlag(link, "bVHot", block.bVHot);
    setFlag(link, "bPrivate", block.bPrivate);
    setFlag(link, "bHide", block.bHide);
    setFlag(link, "Specific", block.Specific);
    setDate(link, "dtCreated", block.dtCreated);
    setDate(link, "dtModif", block.dtModif);
    setDate(link, "dtUpdat", block.dtUpdat);
    setDate(link, "dtHttp", block.dtHttp);
    setDate(link, "dtLastV", block.dtLastV);
    setDate(link, "dtPing", block.dtPing);
}

// Every attribute a write through ReadWriteXMLBlock sets.
void setWrittenAttributes(const LinkWriter& link, const caBlock& block)
{
    // Deleted is always written as "False" here; this road removes a deleted entry's link instead
    // of flagging it. hint is not among the fields FillBlock reads.
    setCommonAttributes(link, block);
    set(link, "Browser", block.Browser);
    setNote(link, "Author", block.Author);
    set(link, "Window", block.Window);
    setNumber(link, "Count", block.Count);
    set(link, "Deleted", QStringLiteral("False"));
    set(link, "hint", block.hint);
}

struct WritableLists
{
    pugi::xml_node autonumber;
    pugi::xml_node list;
    int counter = 0;
};

// The id counter and the entry list of a document about to be written, made where missing, and
// the counter's value; the admin block is made too, so that the three keep their order.
WritableLists writableLists(pugi::xml_node root)
{
    // The counter stays 0 when the autonumber block or its number is missing.
    WritableLists lists{DataDocument::FindChild(root, "autonumber"),
                        DataDocument::FindChild(root, "linkslist")};
    if (lists.autonumber)
        TryStrictToInt(DataDocument::ChildText(lists.autonumber, "number"), lists.counter);
    if (!lists.autonumber)
        lists.autonumber = root.append_child("autonumber");
    if (!lists.list)
        lists.list = root.append_child("linkslist");
    DataDocument::EnsureChild(root, "admin");
    return lists;
}

// The counter ends one above the highest id, and never below its current value.
int raisedCounter(pugi::xml_node list, int counter)
{
    // With counter 5 and ids 3 and 9, the result is 10; with ids 3 and 4 it stays 5.
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
        const int id = idOf(link);
        if (id >= counter)
            counter = id + 1;
    }
    return counter;
}

} // namespace

// The status goes both to the store and to the file it reads and writes.
EntryStore::EntryStore(DataFileStatus* status) : m_status(status), m_file(status) {}

EntryStore::~EntryStore() = default;

void EntryStore::LoadDocument(DataDocument& document)
{
    m_file.Read(document);
}

bool EntryStore::SaveDocument(const DataDocument& document)
{
    return m_file.Write(document);
}

void EntryStore::ReadAdmin(pugi::xml_node root)
{
    const pugi::xml_node admin = DataDocument::FindChild(root, "admin");
    MasterPassword = DataDocument::ChildText(admin, "m1");
    AdminM2 = DataDocument::ChildText(admin, "m2");
    AdminM3 = DataDocument::ChildText(admin, "m3");
    AdminM4 = DataDocument::ChildText(admin, "m4");
}

void EntryStore::WriteAdmin(pugi::xml_node root) const
{
    const pugi::xml_node admin = DataDocument::EnsureChild(root, "admin");
    DataDocument::SetChildText(admin, "m1", MasterPassword);
    DataDocument::SetChildText(admin, "m2", AdminM2);
    DataDocument::SetChildText(admin, "m3", AdminM3);
    DataDocument::SetChildText(admin, "m4", AdminM4);
}

void EntryStore::FillBlock(pugi::xml_node link, caBlock& block, DateTextReader& dates) const
{
    // Convert everything first, so that a value that does not convert leaves the record alone.
    using F = LinkFields;
    const LinkFields fields(link);
    // The copy starts as the block, so block members FillBlock does not set keep their values.
    caBlock filled = block;
    filled.name = fields.Text(F::Name);
    filled.website = fields.Text(F::Website);
    filled.websiteF = fields.Text(F::WebsiteF);
    filled.pass = fields.Text(F::Pass);
    filled.keywords = fields.Text(F::Keywords);
    filled.folder = fields.Text(F::Folder);
    filled.args = fields.Text(F::Args);
    filled.Browser = fields.Text(F::Browser);
    filled.Window = fields.Text(F::Window);
    filled.comment = fields.Note(F::Comment);
    filled.Author = fields.Note(F::Author);
    filled.summary1 = fields.Note(F::Summary1);
    filled.summary2 = fields.Note(F::Summary2);
    // A missing or bad id raises here, before the block is touched.
    filled.id = StrictToInt(fields.Text(F::Id));
    filled.iRating = fields.Rating(F::IRating);
    filled.iImportant = fields.Rating(F::IImportant);
    // page is read through Rating as well, so it is clamped to 0..10 like the two ratings.
    filled.page = fields.Rating(F::Page);
    filled.bPing = TextToFlag(fields.Text(F::BPing));
    filled.bBad = TextToFlag(fields.Text(F::BBad));
    filled.bTrack = TextToFlag(fields.Text(F::BTrack));
    filled.bHot = TextToFlag(fields.Text(F::BHot));
    filled.bVHot = TextToFlag(fields.Text(F::BVHot));
    filled.bPrivate = TextToFlag(fields.Text(F::BPrivate));
    filled.bHide = TextToFlag(fields.Text(F::BHide));
    filled.Specific = TextToFlag(fields.Text(F::Specific));
    filled.Deleted = TextToFlag(fields.Text(F::Deleted));
    filled.dtCreated = dates.Read(fields.Text(F::DtCreated));
    filled.dtModif = dates.Read(fields.Text(F::DtModif));
    filled.dtUpdat = dates.Read(fields.Text(F::DtUpdat));
    filled.dtHttp = dates.Read(fields.Text(F::DtHttp));
    filled.dtLastV = dates.Read(fields.Text(F::DtLastV));
    filled.dtPing = dates.Read(fields.Text(F::DtPing));
    // A missing count is 0 on both roads: a record read from the kept document must not carry
    // the count of the entry read before it.
    const QString count = fields.Text(F::Count);
    filled.Count = count.isEmpty() ? 0 : StrictToInt(count);
    // The block is replaced only once every conversion has succeeded.
    block = std::move(filled);
}

bool EntryStore::ReadWriteXMLBlock(caBlock& block)
{
    FileOpen = true;
    // On a read, NodeIndex holds the id searched for on entry and the link's position on return;
    // on a delete it holds an id, on an update a position.
    if (block.Read != 0) {
        const std::shared_ptr<const DataDocument> document = m_file.ReadShared();
        const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
        int position = 0;
        for (pugi::xml_node link = DataDocument::FirstLink(list); link;
             link = DataDocument::NextLink(link), ++position) {
            if (!hasId(link) || idOf(link) != block.NodeIndex)
                continue;
            // A date reader of its own for this one entry, built per call rather than kept.
            DateTextReader dates(Today(), QTimeZone());
            FillBlock(link, block, dates);
            block.NodeIndex = position;
            return true;
        }
        // No link carries that id: false, and the block is left as it was.
        return false;
    }

    const std::shared_ptr<DataDocument> document = m_file.ReadForChange();
    // When the file cannot be written, nothing in the document is touched and false is returned.
    if (!m_file.PrepareWrite())
        return false;
    pugi::xml_node root = document->Root();
    auto [autonumber, list, counter] = writableLists(root);

    EntryChange change;
    // When no link has that id, change stays a default EntryChange, yet the admin block is still
    // written and the document saved.
    if (block.Deleted) {
        int position = 0;
        for (pugi::xml_node link = DataDocument::FirstLink(list); link;
             link = DataDocument::NextLink(link), ++position) {
            if (idOf(link) == block.NodeIndex) {
                list.remove_child(link);
                change = {EntryChange::Removed, position, 1, {}};
                break;
            }
        }
    } else {
        pugi::xml_node link;
        int newId = 0;
        int newPosition = 0;
        if (block.New) {
            // With counter 7 the new id is 8; if some link already has id 12, raisedCounter below
            // lifts the stored counter to 13.
            newId = ++counter;
            // Counted before the append, so this is the new link's position.
            newPosition = countLinks(list);
            link = list.append_child("link");
        } else {
            link = linkToWrite(list, block.NodeIndex);
        }
        // The caller's block learns its id and position only after the save succeeds; a failed
        // save leaves it unchanged.
        caBlock written = block;
        if (block.New)
            written.id = newId;
        setWrittenAttributes({link, false}, written);
        counter = raisedCounter(list, counter);
        DataDocument::SetChildText(autonumber, "number", QString::number(counter));
        WriteAdmin(root);
        change = block.New ? EntryChange{EntryChange::Appended, newPosition, 1, {}}
                           : EntryChange{EntryChange::Updated, block.NodeIndex, 1, {}};
        if (!SaveChange(document, std::move(change)))
            return false;
        if (block.New) {
            block.id = newId;
            block.NodeIndex = newPosition;
        }
        return true;
    }
    WriteAdmin(root);
    return SaveChange(document, std::move(change));
}

bool EntryStore::AppendXMLBlocks(QVector<caBlock>& blocks)
{
    FileOpen = true;
    if (blocks.isEmpty())
        return true;
    const std::shared_ptr<DataDocument> document = m_file.ReadForChange();
    if (!m_file.PrepareWrite())
        return false;
    pugi::xml_node root = document->Root();
    auto [autonumber, list, counter] = writableLists(root);
    // The ids and the counter come out as one ReadWriteXMLBlock append per entry leaves them.
    int aboveHighest = raisedCounter(list, 0);
    const int first = countLinks(list);
    int position = first;
    // The ids and positions go to a copy; the caller's blocks are replaced only once the save
    // succeeds.
    QVector<caBlock> written = blocks;
    // Trace with counter 3 and highest id 9: aboveHighest is 10, the first block gets id 4 and the
    // counter becomes 10, the second gets 11 and the counter 12, as two single appends followed by
    // raisedCounter would give.
    for (caBlock& block : written) {
        block.id = ++counter;
        block.NodeIndex = position++;
        setWrittenAttributes({list.append_child("link"), true}, block);
        aboveHighest = std::max(aboveHighest, block.id + 1);
        counter = std::max(counter, aboveHighest);
    }
    DataDocument::SetChildText(autonumber, "number", QString::number(counter));
    WriteAdmin(root);
    // One Appended change covers the whole batch, from the first new position on.
    if (!SaveChange(document, {EntryChange::Appended, first, static_cast<int>(written.size()), {}}))
        return false;
    blocks = std::move(written);
    return true;
}

// Unlike setWrittenAttributes, this writes the block's own Deleted flag and leaves hint and the id
// counter alone; index is a position, and a missing entry raises after PrepareWrite.
bool EntryStore::WriteXMLData(int index, caBlock block)
{
    FileOpen = true;
    const std::shared_ptr<DataDocument> document = m_file.ReadForChange();
    if (!m_file.PrepareWrite())
        return false;
    const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
    if (list) {
        const pugi::xml_node link = linkToWrite(list, index);
        const LinkWriter writer{link, false};
        setCommonAttributes(writer, block);
        set(writer, "Browser", block.Browser);
        set(writer, "Window", block.Window);
        setNumber(writer, "Count", block.Count);
        setNote(writer, "Author", block.Author);
        setFlag(writer, "Deleted", block.Deleted);
        return SaveChange(document, {EntryChange::Updated, index, 1, {}});
    }
    // Without a linkslist the document is still saved, with an empty change.
    return SaveChange(document, {});
}

bool EntryStore::WriteXMLDates(const char* attribute, const QVector<EntryDate>& dates)
{
    FileOpen = true;
    if (dates.isEmpty())
        return true;
    const std::shared_ptr<DataDocument> document = m_file.ReadForChange();
    if (!m_file.PrepareWrite())
        return false;
    QHash<int, QDateTime> byId;
    byId.reserve(dates.size());
    for (const EntryDate& date : dates)
        byId.insert(date.id, date.date);
    const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
        if (!hasId(link))
            continue;
        const auto found = byId.constFind(idOf(link));
        if (found != byId.constEnd())
            setDate(LinkWriter{link, false}, attribute, *found);
    }
    // One Dated change naming the attribute stands for every link it touched; position and count
    // are 0.
    return SaveChange(document, {EntryChange::Dated, 0, 0, QByteArray(attribute)});
}

void EntryStore::OpenXMLData()
{
    FileOpen = true;
    // The kept document and the cursor below serve ReadXMLData until CloseXMLData; the dates are
    // read in the system time zone.
    m_kept = m_file.ReadShared();
    m_keptIndex = -1;
    m_keptLink = {};
    m_keptDates.emplace(Today(), QTimeZone::systemTimeZone());
}

bool EntryStore::ReadXMLData(int index, caBlock& block, bool useKept)
{
    FileOpen = true;
    if (!useKept || !m_kept)
        return false;
    const pugi::xml_node list = DataDocument::FindChild(m_kept->Root(), "linkslist");
    if (!list)
        return false;
    pugi::xml_node link;
    // Reading positions in order costs one step each: the same index reuses the kept link, the
    // next one steps from it, and any other walks from the first link.
    if (m_keptLink && index == m_keptIndex)
        link = m_keptLink;
    else if (m_keptLink && index == m_keptIndex + 1)
        link = DataDocument::NextLink(m_keptLink);
    else
        link = linkAt(list, index);
    if (!link)
        throw StoreError(QStringLiteral("There is no entry at position %1 of the data file.").arg(index));
    m_keptIndex = index;
    m_keptLink = link;
    FillBlock(link, block, *m_keptDates);
    block.NodeIndex = index;
    return true;
}

void EntryStore::CloseXMLData()
{
    m_kept.reset();
    m_keptDates.reset();
    m_keptIndex = -1;
    m_keptLink = {};
}

int EntryStore::ReadXMLCount()
{
    FileOpen = true;
    // While a document is kept, the count is taken from it, so it matches the positions
    // ReadXMLData reads.
    const std::shared_ptr<const DataDocument> document = m_kept ? m_kept : m_file.ReadShared();
    return countLinks(DataDocument::FindChild(document->Root(), "linkslist"));
}

bool EntryStore::CheckExist(const QString& name, const QString& website, const QString& pass,
                            const QString& folder)
{
    FileOpen = true;
    const std::shared_ptr<const DataDocument> document = m_file.ReadShared();
    const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
        // Exact, case-sensitive comparison of four attributes; every link counts, whatever its
        // Deleted flag.
        if (text(link, "name") == name && text(link, "website") == website && text(link, "pass") == pass &&
            text(link, "folder") == folder)
            return true;
    }
    return false;
}

void EntryStore::ReadXMLAdmin()
{
    ReadAdmin(m_file.ReadShared()->Root());
}

bool EntryStore::CanRead(const QString& path) const
{
    ::DataFile probe;
    probe.SetPath(path);
    probe.SetKeyPhrase(m_file.KeyPhrase());
    DataDocument document;
    try {
        probe.Read(document);
    } catch (const StoreError&) {
        return false;
    }
    return !probe.IsDamaged();
}

void EntryStore::SaveAs(const QString& path)
{
    const std::shared_ptr<const DataDocument> document = m_file.ReadShared();
    // A damaged read is not copied to the new path.
    if (m_file.IsDamaged())
        throw StoreError(
            QStringLiteral("The data file could not be read, so it was not saved under a new name."));
    ::DataFile copy(m_status);
    copy.SetPath(path);
    // The copy is enciphered as the store reads it, so that it opens once the store moves on.
    copy.SetKeyPhrase(m_file.KeyPhrase());
    if (!copy.Write(*document))
        throw StoreError(QStringLiteral("The file ") + path +
                         QStringLiteral(" is read-only; nothing was saved."));
    // Only after the copy is written does the store move to the new path.
    SetDataFile(path);
}

bool EntryStore::SaveChange(const std::shared_ptr<DataDocument>& document, EntryChange change)
{
    ::DataFile::ChangeVersions versions;
    if (!m_file.SaveChange(document, &versions))
        return false;
    // When the versions are not known the change is not recorded, so ChangesBetween cannot bridge
    // this save and the entries are read anew.
    if (versions.known) {
        // A few dozen cover the changes between two keys of the search box; an import is one.
        constexpr std::size_t kKept = 64;
        // The oldest change is dropped at 64, so followers further behind than that fail in
        // ChangesBetween.
        if (m_changes.size() == kKept)
            m_changes.pop_front();
        m_changes.push_back({versions.before, versions.after, std::move(change)});
    }
    return true;
}

// From 5 to 8 with saved steps 5 to 6 and 6 to 8, the result is those two changes in order; from
// equal to to gives an empty list; a missing step gives nullopt.
std::optional<QVector<EntryChange>> EntryStore::ChangesBetween(quint64 from, quint64 to) const
{
    QVector<EntryChange> steps;
    quint64 at = from;
    while (at != to) {
        const auto next = std::find_if(m_changes.cbegin(), m_changes.cend(),
                                       [at](const SavedChange& saved) { return saved.before == at; });
        // Versions only grow: a step past `to` never comes back to it.
        if (next == m_changes.cend() || next->after <= at || next->after > to)
            return std::nullopt;
        steps.push_back(next->change);
        at = next->after;
    }
    return steps;
}
