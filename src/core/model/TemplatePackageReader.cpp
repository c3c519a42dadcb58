/*
 * Reads template packages: SQLite files holding bill types (_CKTypeTable), their print items
 * (_CKControl) and per-type configuration rows (_Config), through a read-only Qt SQL connection
 * whose name is unique to each reader. openPackage must come first: it opens the file, confirms it
 * is a database, puts a per-read time limit on the SQLite handle, rejects the three names when
 * they are not tables and works out the format version. loadPackageType then copies one type row
 * into the reader's fields, and openPackageItems and openPackageConfigs read that type's rows on
 * demand, each read restarting the shared deadline. checkLoadedType runs every check an import
 * needs in one pass, ending with the field catalogue and the JPEG picture.
 */
#include "core/model/TemplatePackageReader.h"

#include "core/model/BillCategory.h"
#include "core/model/BillType.h"
#include "core/storage/Database.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>

#include <atomic>

#include <sqlite3.h>

namespace qsn {

namespace {

// The storage a package column must be compatible with; fits() compares it with the column's
// declared SQL type.
enum class Kind { Int, Text, Blob };

// One expected column of a package table, as checked by checkColumns and listed by columnsOf.
struct Column
{
    // Matched against the declared names without regard to case, because checkColumns lower-cases
    // both sides.
    const char* name;
    Kind kind;
    // A missing required column fails checkColumns; a missing optional one is skipped, and
    // RowReader then returns the caller's fallback.
    bool required;
};

// The package layout. Columns that older packages lack are optional and read as their defaults.
const QList<Column>& columnsOf(const QString& table)
{
    // The first nine columns are required; the rest may be absent from older packages.
    static const QList<Column> types = {
        {"CheckTypeID", Kind::Int, true},     {"TypeName", Kind::Text, true},  {"TypeDescribe", Kind::Text, true},
        {"CheckBoxs", Kind::Text, true},      {"XMove", Kind::Int, true},      {"YMove", Kind::Int, true},
        {"TWidth", Kind::Int, true},          {"THeight", Kind::Int, true},    {"HVPrint", Kind::Int, true},
        {"TypeFirstName", Kind::Text, false}, {"PWidth", Kind::Int, false},    {"PHeight", Kind::Int, false},
        {"Img_Bytes", Kind::Blob, false},     {"ImgFile", Kind::Text, false},  {"IsDefault", Kind::Text, false},
        {"ShowOrd", Kind::Int, false},        {"Ini_text", Kind::Text, false},
    };
    // Id is optional: when it is absent, openPackageItems takes the row's rowid as the item id.
    static const QList<Column> items = {
        {"CheckTypeID", Kind::Int, true},    {"CtlName", Kind::Text, true},   {"CtlCName", Kind::Text, true},
        {"CtlFontName", Kind::Text, true},   {"BreakNum", Kind::Text, true},  {"InitValue", Kind::Text, true},
        {"CtlX", Kind::Int, true},           {"CtlY", Kind::Int, true},       {"CtlW", Kind::Int, true},
        {"CtlH", Kind::Int, true},           {"Bold", Kind::Int, true},       {"UnderLine", Kind::Int, true},
        {"SrcX", Kind::Int, true},           {"SrcY", Kind::Int, true},       {"SrcH", Kind::Int, true},
        {"SrcW", Kind::Int, true},           {"Id", Kind::Int, false},        {"CtlFontSize", Kind::Int, false},
        {"BreakFontSize", Kind::Int, false}, {"Italic", Kind::Int, false},    {"CtlLH", Kind::Int, false},
        {"Align", Kind::Int, false},         {"NeedShow", Kind::Int, false},  {"NeedPrint", Kind::Int, false},
        {"ShowOrd", Kind::Int, false},       {"FitParam", Kind::Text, false}, {"CtlType", Kind::Text, false},
        {"ctlFontColor", Kind::Text, false},
    };
    // CheckTypeId is optional; without it openPackageConfigs returns no rows at all.
    static const QList<Column> configs = {
        {"DMName", Kind::Text, true},
        {"DMValue", Kind::Text, true},
        {"CheckTypeId", Kind::Int, false},
    };
    if (table == QLatin1String("_CKTypeTable"))
        return types;
    if (table == QLatin1String("_CKControl"))
        return items;
    // Any name other than the two above gets the _Config layout, so callers must pass exact table
    // names.
    return configs;
}

// SQLite's type affinity of a declared column type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };
// Follows SQLite's affinity rules in SQLite's own order, so the first match wins: "POINT" contains
// INT and is Integer, "VARCHAR(20)" is Text, "" is Blob, "DOUBLE" is Real and "DECIMAL" falls
// through to Numeric.
Affinity affinityOf(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// Catches names for binary data that affinityOf alone would not; "IMAGE" and "OLE" have Numeric
// affinity there.
bool isBinaryWord(const QString& declared)
{
    const QString t = declared.toUpper();
    return t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")) ||
           t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("OLE"));
}

// Decides whether a declared type can hold the kind a column needs. Examples: Int fits "INTEGER",
// "NUMERIC" and an empty type, but not "TEXT" or "BLOB". Text fits anything without a binary word,
// so "INTEGER" passes. Blob fits "", "BLOB" and "IMAGE".
bool fits(Kind kind, const QString& declared)
{
    const Affinity a = affinityOf(declared);
    switch (kind) {
    case Kind::Int:
        // An empty declared type also has Blob affinity, but such a column can still hold numbers,
        // so only an explicit BLOB is refused.
        return a != Affinity::Text && !(a == Affinity::Blob && !declared.isEmpty());
    case Kind::Text:
        return !isBinaryWord(declared);
    case Kind::Blob:
        return a == Affinity::Blob || isBinaryWord(declared);
    }
    return false;
}

// Keeps every accepted number far inside the int range, so the cast in RowReader::number never
// overflows.
constexpr double maxMagnitude = 1e9;

// Reads the columns of one row by name, with defaults for missing columns and a check that numbers are numbers.
class RowReader
{
public:
    // Holds a reference to the query, so a RowReader must not outlive it; the record is taken
    // once, at construction, for the column lookups.
    explicit RowReader(const QSqlQuery& q) : m_q(q), m_rec(q.record()) {}
    bool has(const char* column) const { return m_rec.indexOf(QLatin1String(column)) >= 0; }
    // A missing column and a NULL both give the fallback; any other value is converted to a
    // string, so numbers come back as their text.
    QString text(const char* column, const QString& fallback = QString()) const
    {
        const int i = m_rec.indexOf(QLatin1String(column));
        if (i < 0 || m_q.value(i).isNull())
            return fallback;
        return m_q.value(i).toString();
    }
    // Parses through text so that numbers stored as strings (" 12 ") are accepted too. Only the
    // first failure is kept in m_error, and the fallback is still returned, so callers read every
    // column and then check error() once.
    int number(const char* column, int fallback = 0)
    {
        const int i = m_rec.indexOf(QLatin1String(column));
        if (i < 0)
            return fallback;
        const QVariant v = m_q.value(i);
        if (v.isNull())
            return fallback;
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("列 %1 的值不是数字：%2").arg(QLatin1String(column), v.toString());
            return fallback;
        }
        // A number no layout holds (1e30, NaN) is an error, never a wrapped-around integer.
        if (!(d >= -maxMagnitude && d <= maxMagnitude)) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("列 %1 的值超出范围：%2").arg(QLatin1String(column), v.toString());
            return fallback;
        }
        // Truncates toward zero: 12.7 gives 12 and -3.9 gives -3.
        return static_cast<int>(d);
    }
    QByteArray bytes(const char* column) const
    {
        const int i = m_rec.indexOf(QLatin1String(column));
        // No NULL check: a NULL or missing picture gives an empty array, which checkedJpeg reports
        // as a failure.
        return i < 0 ? QByteArray() : m_q.value(i).toByteArray();
    }
    const QString& error() const { return m_error; }

private:
    const QSqlQuery& m_q;
    QSqlRecord m_rec;
    QString m_error;
};

// An empty name is accepted. Otherwise any path separator, drive colon or ".." anywhere is
// rejected, so "a..b.jpg" fails as well as "../x.jpg".
bool isSafePictureName(const QString& name)
{
    if (name.isEmpty())
        return true;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QLatin1String(".."));
}

const char* kSortingCode = "ZDSJRAREA";

// A bill type holds a few hundred items at most; a package that claims more is not one of ours.
constexpr int maxItems = 1000;
// openPackageConfigs queries one row more than this limit, so going over it is detected without
// reading the rest.
constexpr int maxConfigs = 5000;
// packageTypeNames asks for maxTypes + 1 names; getting 501 back means the package has too many.
constexpr int maxTypes = 500;
// The longest any read of a package may take: a package is a file from outside, and a crafted one can make a
// query run for ever.
constexpr qint64 maxQueryMs = 10000;

// The paper sizes a bill type can have (0.1 mm): the offset dialog's 10–999.9 mm.
constexpr int minPaper = 100;
constexpr int maxPaper = 9999;

// SQLite's progress callback: returning nonzero makes SQLite interrupt the running statement, so a
// read past the deadline fails with an error.
int stopWhenLate(void* deadline)
{
    return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

} // namespace

// Lengths are in tenths of a millimetre, so the item sits at 130.0 × 95.0 mm and measures 54.0 ×
// 9.0 mm; the other fields keep PackageItem's defaults.
PackageItem TemplatePackageReader::sortingCodeItem(int checkTypeID)
{
    PackageItem i;
    i.typeId = checkTypeID;
    i.code = QString::fromLatin1(kSortingCode);
    i.caption = QStringLiteral("收件大头笔");
    i.fontName = QStringLiteral("黑体");
    i.fontSize = 25;
    i.breakFontSize = 25;
    i.ctlType = QStringLiteral("TEXT");
    i.breakNum = QStringLiteral("11");
    i.lineHeight = Length::fromTenths(95);
    i.x = Length::fromTenths(1300);
    i.y = Length::fromTenths(950);
    i.h = Length::fromTenths(90);
    i.w = Length::fromTenths(540);
    i.srcX = 600;
    i.srcY = 390;
    i.srcW = 165;
    i.srcH = 22;
    i.bold = true;
    return i;
}

TemplatePackageReader::TemplatePackageReader()
{
    // Atomic so that readers constructed on different threads still get distinct numbers, and so
    // distinct connection names in Qt's global connection registry.
    static std::atomic<int> serial{0};
    m_connection = QStringLiteral("qsn-package-%1").arg(++serial);
}

TemplatePackageReader::~TemplatePackageReader()
{
    // Releases the named connection; otherwise it would stay registered with Qt after the reader
    // is gone.
    closePackage();
}

bool TemplatePackageReader::hasPackageExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("qsn"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("hwk"), Qt::CaseInsensitive) == 0;
}

QString TemplatePackageReader::versionOf(bool configReadable, const QString& stored, bool hasRow)
{
    if (!configReadable)
        return QStringLiteral("1.0");
    if (!hasRow)
        return QStringLiteral("2.0");
    static const QStringList current = {"9.2.8", "9.2.9", "9.3.0", "9.3.2", "9.3.3", "9.3.5", "9.3.6", "10.5", "10.6"};
    if (current.contains(stored.trimmed()))
        return QStringLiteral("3.0");
    return stored;
}

bool TemplatePackageReader::isSupportedVersion(const QString& version)
{
    return !version.trimmed().isEmpty() && version.trimmed() != QLatin1String("1.0");
}

Status TemplatePackageReader::openPackage()
{
    // Each open starts from a clean state, so a reader can be pointed at another path and
    // reopened.
    closePackage();
    if (m_path.trimmed().isEmpty())
        return Status::failure(QStringLiteral("打开失败,找不到模版！"));
    const Status failed = Status::failure(QStringLiteral("打开模版失败！"));
    if (!QFileInfo(m_path).isFile())
        return failed;
    {
        // This scope ends before the connection is used by name, so its local handles are
        // released; on failure they are reset before removeDatabase, which Qt requires of a
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(m_path);
        if (!db.open()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return failed;
        }
        // A file that is not a database opens lazily; the first read tells.
        QSqlQuery probe(db);
        // sqlite_master exists in every SQLite database, so this read fails only when the file is
        // not one.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return failed;
        }
    }
    m_open = true;
    // Fetched without reopening (false): the connection is already open.
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A package comes from outside: its schema is not trusted, no query may run on without end, and its three
    // tables must be tables (a view can compute without end, or stand for a million rows).
    const QVariant handleValue = db.driver()->handle();
    // The driver hands out its native handle inside a QVariant; it is used only when its type is
    // really sqlite3*, and otherwise no deadline is installed and restartClock does nothing.
    if (sqlite3* handle = qstrcmp(handleValue.typeName(), "sqlite3*") == 0
                              ? *static_cast<sqlite3* const*>(handleValue.constData())
                              : nullptr) {
        // The timer is owned by the reader and replaced only after closePackage, so the pointer
        // given to SQLite stays valid as long as the connection does.
        m_deadline = std::make_unique<QDeadlineTimer>(maxQueryMs);
        // The callback runs every 1000 virtual-machine steps, often enough to stop a runaway query
        // soon after the limit.
        sqlite3_progress_handler(handle, 1000, stopWhenLate, m_deadline.get());
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    // Best effort: failures are ignored, since the read-only open and the checks below do not
    // depend on them.
    for (const char* pragma : {"PRAGMA trusted_schema = OFF", "PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0"})
        (void)runSql(db, QString::fromLatin1(pragma));
    // Case-insensitive, as SQLite table names are; any row means one of the three names is a view,
    // index or trigger, and the first one returned is named in the message.
    auto kinds = runSql(db, QStringLiteral("SELECT name, type FROM sqlite_master WHERE lower(name) IN "
                                           "('_cktypetable', '_ckcontrol', '_config') AND type <> 'table'"));
    if (!kinds) {
        closePackage();
        return failed;
    }
    if (kinds.value().next()) {
        const QString name = kinds.value().value(0).toString();
        closePackage();
        return Status::failure(QStringLiteral("模板包已损坏：%1 不是数据表。请向提供模板包的人要一份完好的。").arg(name));
    }
    // A failing query (for example no _Config table) is not an error here: it gives version "1.0",
    // which checkLoadedType later refuses.
    auto q = runSql(db,
                    QStringLiteral("SELECT DMValue FROM _Config WHERE DMName = :n COLLATE NOCASE AND DMValue IS NOT "
                                   "NULL"),
                    {{QStringLiteral(":n"), QStringLiteral("version")}});
    if (!q) {
        // versionOf(false, ...) always yields "1.0".
        m_version = versionOf(false, QString(), false);
    } else {
        const bool hasRow = q.value().next();
        m_version = versionOf(true, hasRow ? q.value().value(0).toString() : QString(), hasRow);
    }
    // A default Status counts as success.
    return {};
}

void TemplatePackageReader::closePackage()
{
    // Also reached when openPackage failed before the connection was added, or from the destructor
    // after an earlier close.
    if (!QSqlDatabase::contains(m_connection)) {
        m_open = false;
        return;
    }
    {
        // Scoped so this handle is released before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

Result<QStringList> TemplatePackageReader::packageTypeNames() const
{
    if (!m_open)
        return Result<QStringList>::failure(QStringLiteral("打开模版失败！"));
    // Each read gets the full time limit again, whatever earlier reads used.
    restartClock();
    auto names = textColumn(QSqlDatabase::database(m_connection, false),
                            QStringLiteral("SELECT DISTINCT TypeName FROM _CKTypeTable WHERE TypeName IS NOT NULL "
                                           "LIMIT %1")
                                .arg(maxTypes + 1));
    // timeAware swaps the SQL error for the time-limit message when the read was stopped by the
    // deadline.
    if (!names)
        return Result<QStringList>::failure(timeAware(names.error()));
    if (names.value().size() > maxTypes)
        return Result<QStringList>::failure(QStringLiteral("模板包中的模板超过 %1 个，不是有效的模板包").arg(maxTypes));
    return names;
}

// Numbers are read into locals first and fields are set only once every number parsed, so a failed
// call leaves the previously loaded type intact. When several rows share the name, the first one
// returned is used.
bool TemplatePackageReader::loadPackageType(const QString& typeName)
{
    if (!m_open || typeName.isEmpty())
        return false;
    restartClock();
    auto q =
        runSql(QSqlDatabase::database(m_connection, false),
               QStringLiteral("SELECT * FROM _CKTypeTable WHERE TypeName = :n"), {{QStringLiteral(":n"), typeName}});
    if (!q || !q.value().next())
        return false;
    RowReader r(q.value());
    const int id = r.number("CheckTypeID");
    const int xMove = r.number("XMove");
    const int yMove = r.number("YMove");
    const int tWidth = r.number("TWidth");
    const int tHeight = r.number("THeight");
    // Missing or NULL paper sizes default to 2300 × 1200 tenths, i.e. 230 × 120 mm.
    const int pWidth = r.number("PWidth", 2300);
    const int pHeight = r.number("PHeight", 1200);
    const int hvPrint = r.number("HVPrint");
    // A non-numeric or out-of-range value in any of the eight numeric columns refuses the whole
    // type.
    if (!r.error().isEmpty())
        return false;
    m_checkTypeID = id;
    m_typeFirstName = r.text("TypeFirstName");
    m_typeName = r.text("TypeName");
    m_typeDescribe = r.text("TypeDescribe");
    m_checkBoxs = r.text("CheckBoxs");
    m_imgFile = r.text("ImgFile");
    m_iniText = r.text("Ini_text");
    m_xMove = xMove;
    m_yMove = yMove;
    m_tWidth = tWidth;
    m_tHeight = tHeight;
    m_pWidth = pWidth;
    m_pHeight = pHeight;
    m_hvPrint = hvPrint;
    m_imgBytes = r.bytes("Img_Bytes");
    m_loaded = true;
    return true;
}

QString TemplatePackageReader::packageCategory() const
{
    // Text-only fields are not checked by loadPackageType, so this can give an empty category;
    // checkLoadedType refuses that case.
    return BillType::categoryOf(m_typeFirstName, m_typeName);
}

// Compares the table's real columns, as SQLite reports them, with columnsOf's layout: missing
// required columns and type mismatches fail, and extra columns are ignored.
Status TemplatePackageReader::checkColumns(const QString& table) const
{
    restartClock();
    auto q = runSql(QSqlDatabase::database(m_connection, false),
                    QStringLiteral("SELECT name, type FROM pragma_table_info(:t)"), {{QStringLiteral(":t"), table}});
    if (!q)
        return Status::failure(q.error());
    QHash<QString, QString> declared; // lower-case name -> declared type
    while (q.value().next())
        declared.insert(q.value().value(0).toString().toLower(), q.value().value(1).toString());
    if (declared.isEmpty())
        return Status::failure(QStringLiteral("模板包缺少表 %1").arg(table));
    for (const Column& c : columnsOf(table)) {
        const QString name = QString::fromLatin1(c.name);
        const auto it = declared.constFind(name.toLower());
        if (it == declared.constEnd()) {
            if (c.required)
                return Status::failure(QStringLiteral("模板包的表 %1 缺少列 %2").arg(table, name));
            continue;
        }
        if (!fits(c.kind, *it))
            return Status::failure(QStringLiteral("模板包的表 %1 中列 %2 的类型不对：%3").arg(table, name, *it));
    }
    return {};
}

// Requires an open package and a loaded type, checks _CKControl's columns, then reads the type's
// rows in rowid order, at most maxItems of them.
Result<QList<PackageItem>> TemplatePackageReader::openPackageItems() const
{
    using R = Result<QList<PackageItem>>;
    const QString prefix = QStringLiteral("OpenControls:");
    if (!m_open || !m_loaded)
        return R::failure(prefix + QStringLiteral("没有选中模板"));
    if (const Status s = checkColumns(QStringLiteral("_CKControl")); !s)
        return R::failure(prefix + s.error());
    restartClock();
    auto q = runSql(QSqlDatabase::database(m_connection, false),
                    QStringLiteral("SELECT rowid AS qsn_rowid, * FROM _CKControl WHERE CheckTypeID = :id ORDER BY "
                                   "qsn_rowid LIMIT %1")
                        .arg(maxItems + 1),
                    {{QStringLiteral(":id"), m_checkTypeID}});
    if (!q)
        return R::failure(prefix + timeAware(q.error()));
    QList<PackageItem> items;
    bool hasSortingCode = false;
    while (q.value().next()) {
        if (items.size() >= maxItems)
            return R::failure(prefix + QStringLiteral("模板的打印项目超过 %1 个，不是有效的模板包").arg(maxItems));
        RowReader r(q.value());
        // A column the package lacks, or leaves empty, takes the item's default.
        PackageItem i;
        // A present but NULL Id reads as 0; only a missing Id column falls back to the rowid.
        i.id = r.has("Id") ? r.number("Id") : r.number("qsn_rowid");
        i.typeId = r.number("CheckTypeID");
        // Trimmed and upper-cased so it compares with the catalogue, which checkLoadedType reads
        // as upper(trim(CtlName)).
        i.code = r.text("CtlName").trimmed().toUpper();
        i.caption = r.text("CtlCName");
        i.fontName = r.text("CtlFontName");
        i.fontColor = r.text("ctlFontColor");
        i.fitParam = r.text("FitParam");
        i.breakNum = r.text("BreakNum");
        // Passing the item's own value as fallback keeps the PackageItem default when the column
        // is missing or NULL; the same pattern follows for font sizes, alignment, line height and
        // order.
        i.ctlType = r.text("CtlType", i.ctlType);
        i.initValue = r.text("InitValue");
        i.x = Length::fromTenths(r.number("CtlX"));
        i.y = Length::fromTenths(r.number("CtlY"));
        i.w = Length::fromTenths(r.number("CtlW"));
        i.h = Length::fromTenths(r.number("CtlH"));
        i.fontSize = r.number("CtlFontSize", i.fontSize);
        i.breakFontSize = r.number("BreakFontSize", i.breakFontSize);
        // Any positive value counts as set: 1 and 5 are true, 0 and -1 false.
        i.bold = r.number("Bold") > 0;
        i.italic = r.number("Italic") > 0;
        i.underline = r.number("UnderLine") > 0;
        i.align = r.number("Align", i.align);
        i.srcX = r.number("SrcX");
        i.srcY = r.number("SrcY");
        i.srcH = r.number("SrcH");
        i.srcW = r.number("SrcW");
        i.lineHeight = Length::fromTenths(r.number("CtlLH", i.lineHeight.roundedTenths()));
        // Only exactly 1 shows; a missing or NULL column reads as 1, while 2 or 0 hide the item.
        i.needShow = r.number("NeedShow", 1) == 1;
        i.needPrint = r.number("NeedPrint", 1) == 1;
        i.showOrd = r.number("ShowOrd", i.showOrd);
        if (!r.error().isEmpty())
            return R::failure(prefix + r.error());
        if (i.code == QLatin1String(kSortingCode))
            hasSortingCode = true;
        items << i;
    }
    // next() returns false both at the end of the rows and on a step error such as the deadline
    // interrupt, so the error is checked here.
    if (q.value().lastError().isValid())
        return R::failure(prefix + timeAware(q.value().lastError().text()));
    // Appended only after upgradePackage, for waybill types with a positive id that lack the
    // kSortingCode item; the package file stays untouched.
    if (m_upgraded && !hasSortingCode && packageCategory() == BillCategory::waybill && m_checkTypeID > 0)
        items << sortingCodeItem(m_checkTypeID);
    return items;
}

Result<QList<PackageConfig>> TemplatePackageReader::openPackageConfigs() const
{
    using R = Result<QList<PackageConfig>>;
    const QString prefix = QStringLiteral("openConfigs:");
    if (!m_open || !m_loaded)
        return R::failure(prefix + QStringLiteral("没有选中模板"));
    if (const Status s = checkColumns(QStringLiteral("_Config")); !s)
        return R::failure(prefix + s.error());
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    restartClock();
    auto hasType = runSql(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('_Config') WHERE name = "
                                             "'CheckTypeId' COLLATE NOCASE"));
    // Reports a failure both when the query fails and when it returns no row.
    if (!hasType || !hasType.value().next())
        return R::failure(prefix + hasType.error());
    // Packages of the oldest layout hold no per-type rows.
    if (hasType.value().value(0).toInt() == 0)
        return QList<PackageConfig>();
    restartClock();
    // Same pattern as the items: rowid order and one row over the limit to detect a package with
    // too many rows.
    auto q = runSql(db,
                    QStringLiteral("SELECT DMName, DMValue FROM _Config WHERE CheckTypeId = :id ORDER BY rowid LIMIT %1")
                        .arg(maxConfigs + 1),
                    {{QStringLiteral(":id"), m_checkTypeID}});
    if (!q)
        return R::failure(prefix + timeAware(q.error()));
    QList<PackageConfig> rows;
    while (q.value().next()) {
        if (rows.size() >= maxConfigs)
            return R::failure(prefix + QStringLiteral("模板的配置超过 %1 条，不是有效的模板包").arg(maxConfigs));
        rows << PackageConfig{q.value().value(0).toString(), q.value().value(1).toString()};
    }
    if (q.value().lastError().isValid())
        return R::failure(prefix + timeAware(q.value().lastError().text()));
    return rows;
}

void TemplatePackageReader::restartClock() const
{
    // The pointee can be changed in a const method because only the unique_ptr itself is const.
    if (m_deadline)
        m_deadline->setRemainingTime(maxQueryMs);
}

QString TemplatePackageReader::timeAware(const QString& error) const
{
    // An expired deadline means SQLite was interrupted by stopWhenLate; the message gives the
    // limit in whole seconds, 10000 / 1000 = 10.
    if (m_deadline && m_deadline->hasExpired())
        return QStringLiteral("读取模板包超过 %1 秒仍未完成，模板包可能已损坏或被恶意构造").arg(maxQueryMs / 1000);
    return error;
}

// FF D8 FF is the JPEG start marker. Data that starts with it comes back whole; with a 78-byte
// header in front, mid(78) drops the header; with no marker at all (indexOf gives -1) the bytes
// come back unchanged.
QByteArray TemplatePackageReader::jpegBytes() const
{
    static const QByteArray marker("\xFF\xD8\xFF", 3);
    if (m_imgBytes.startsWith(marker))
        return m_imgBytes;
    const qsizetype at = m_imgBytes.indexOf(marker);
    return at > 0 ? m_imgBytes.mid(at) : m_imgBytes;
}

Result<QByteArray> TemplatePackageReader::checkedJpeg() const
{
    if (m_imgBytes.isEmpty())
        return Result<QByteArray>::failure(QStringLiteral("导入图片失败~"));
    // A local copy, because QBuffer needs a non-const array to attach to.
    QByteArray bytes = jpegBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Decoding is forced to JPEG and content sniffing is off, so data in another format fails
    // instead of being read as that format.
    reader.setDecideFormatFromContent(false);
    // size() reads only the header, so a picture claiming more than 12000 pixels on a side is
    // refused before any pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 12000 || size.height() > 12000)
        return Result<QByteArray>::failure(QStringLiteral("SaveImage：") +
                                           (size.isValid() ? QStringLiteral("图片太大") : reader.errorString()));
    // A full decode catches data that has a valid header but is damaged further on; the decoded
    // image is thrown away and the JPEG bytes are returned.
    if (reader.read().isNull())
        return Result<QByteArray>::failure(QStringLiteral("SaveImage：") + reader.errorString());
    return bytes;
}

// Checks run from cheap to costly, and the first failure is returned: state and version, type
// columns, names, id, sizes, the items and their positions, configuration rows, the catalogue, and
// finally the picture decode.
Status TemplatePackageReader::checkLoadedType(const QString& catalogueConnection) const
{
    if (!m_open || !m_loaded)
        return Status::failure(QStringLiteral("打开模版失败！"));
    if (!isSupportedVersion(m_version))
        return Status::failure(QStringLiteral("不支持的模版格式"));
    if (const Status s = checkColumns(QStringLiteral("_CKTypeTable")); !s)
        return s;
    if (m_typeName.trimmed().isEmpty() || packageCategory().isEmpty())
        return Status::failure(QStringLiteral("模板包中的模板名称不完整：") + m_typeName);
    if (!isSafePictureName(m_imgFile))
        return Status::failure(QStringLiteral("模板包中的图片名不安全：") + m_imgFile);
    if (m_checkTypeID <= 0)
        return Status::failure(QStringLiteral("模板包中模板“%1”的编号无效（%2），无法导入").arg(m_typeName).arg(m_checkTypeID));
    // Inclusive bounds: a value equal to low or high is inside.
    const auto outside = [](int v, int low, int high) { return v < low || v > high; };
    // 100–9999 tenths of a millimetre. A package width of 50 fails, and so does a missing PWidth
    // column whose default 2300 was overridden by 0.
    if (outside(m_pWidth, minPaper, maxPaper) || outside(m_pHeight, minPaper, maxPaper))
        return Status::failure(QStringLiteral("模板包中模板“%1”的纸张大小无效（%2 × %3），应在 10–999.9 毫米之间")
                                   .arg(m_typeName)
                                   .arg(m_pWidth)
                                   .arg(m_pHeight));
    if (outside(m_tWidth, 0, 100000) || outside(m_tHeight, 0, 100000) || outside(m_xMove, -maxPaper, maxPaper) ||
        outside(m_yMove, -maxPaper, maxPaper) || outside(m_hvPrint, -1000, 1000))
        return Status::failure(QStringLiteral("模板包中模板“%1”的尺寸或偏移超出范围").arg(m_typeName));

    // Also checks _CKControl's columns, and includes the kSortingCode item when upgradePackage was
    // called.
    auto items = openPackageItems();
    if (!items)
        return Status::failure(items.error());
    int own = 0;
    for (const PackageItem& i : items.value()) {
        if (i.typeId <= 0 || (i.id == 0 && i.code == QLatin1String(kSortingCode)))
            continue; // the destination-code item supplied for an older package is placed by us
        ++own;
        const int x = i.x.roundedTenths(), y = i.y.roundedTenths(), w = i.w.roundedTenths(), h = i.h.roundedTenths();
        // Positions and sizes must fit the paper: with pWidth 2300, CtlX 2400 fails, and so does a
        // width larger than the paper, though x + w is not checked.
        if (outside(x, 0, m_pWidth) || outside(y, 0, m_pHeight) || outside(w, 0, m_pWidth) || outside(h, 0, m_pHeight) || outside(i.fontSize, 0, 1000) || outside(i.breakFontSize, 0, 1000) ||
            outside(i.lineHeight.roundedTenths(), 0, maxPaper) || outside(i.srcX, 0, 100000) || outside(i.srcY, 0, 100000) ||
            outside(i.srcW, 0, 100000) || outside(i.srcH, 0, 100000))
            return Status::failure(QStringLiteral("模板包中的打印项目“%1”（%2）的位置或大小超出纸张（%3 × %4）："
                                                  "X=%5 Y=%6 宽=%7 高=%8")
                                       .arg(i.caption, i.code)
                                       .arg(m_pWidth)
                                       .arg(m_pHeight)
                                       .arg(x)
                                       .arg(y)
                                       .arg(w)
                                       .arg(h));
    }
    // Only items counted above count, so a type whose sole item is the appended kSortingCode item
    // is refused.
    if (own == 0)
        return Status::failure(QStringLiteral("模板包中的模板“%1”没有打印项目，无法导入").arg(m_typeName));
    // Only checked for readability here; the rows themselves are not inspected.
    auto configs = openPackageConfigs();
    if (!configs)
        return Status::failure(configs.error());

    // The catalogue is read through the caller's connection, not the package's, so the package's
    // deadline does not apply to this query.
    auto known = textColumn(Database::connection(catalogueConnection),
                            QStringLiteral("SELECT upper(trim(CtlName)) FROM NameDict WHERE CheckTypeName = :c"),
                            {{QStringLiteral(":c"), packageCategory()}});
    if (!known)
        return Status::failure(known.error());
    const QSet<QString> catalogue(known.value().cbegin(), known.value().cend());
    for (const PackageItem& i : items.value()) {
        // This loop does not skip the appended kSortingCode item (its typeId is the type id, which
        // is positive), so the category's NameDict must list that code as well.
        if (i.typeId <= 0)
            continue;
        if (!catalogue.contains(i.code))
            return Status::failure(QStringLiteral("模板包中有未知的打印项目：%1（%2）").arg(i.code, i.caption));
    }
    auto picture = checkedJpeg();
    if (!picture)
        return Status::failure(picture.error());
    return {};
}

} // namespace qsn
