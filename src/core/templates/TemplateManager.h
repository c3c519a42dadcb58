#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace qsn {

// The waybill templates of this computer as the template manager shows them.
struct TemplateLists
{
    QStringList all;     // every waybill template, by name
    QStringList common;  // those offered on the waybill form, in list order
    QString defaultName; // the default template; empty when there is none
};

// Which waybill templates exist, which are common, their order and the default; renaming, cloning, deleting and
// replacing a template's picture. Templates are named by their full name (类别（名字）).
class TemplateManager final
{
public:
    static inline const QString category = QStringLiteral("快递单");
    static constexpr int maxNameLength = 15;
    // Pictures larger than this are refused before they are decoded.
    static constexpr qint64 maxPictureBytes = 30 * 1024 * 1024;
    static constexpr int maxPictureSide = 10000;

    explicit TemplateManager(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    Result<TemplateLists> lists() const;
    // How many bill types the database holds (of every category).
    Result<int> typeCount() const;
    // The template library holds at most this many bill types.
    static constexpr int maxTypes = 30;
    // The templates whose name contains the key (typed wild cards are plain characters); "全部", "all" or an empty
    // key: every template.
    Result<QStringList> filter(const QString& key) const;

    // Marks the templates common or not; the default always stays common (its name goes into keptDefault).
    // Returns how many templates changed.
    Result<int> setCommon(const QStringList& names, bool common, QString* keptDefault = nullptr) const;
    Status setDefault(const QString& name) const;
    // Deletes the templates with their items, settings, layout file and picture; the default is never deleted (its
    // name goes into keptDefault). Returns how many were deleted.
    Result<int> remove(const QStringList& names, QString* keptDefault = nullptr) const;

    // A typed template name without the characters a name cannot hold (brackets, quotes, %, *, ?, blanks).
    static QString cleanName(const QString& typed);
    // The message for a name that is empty once cleaned.
    static QString invalidNameMessage();
    // Checks a cleaned name: empty, too long or taken gives the message to show.
    QString nameProblem(const QString& cleaned) const;
    Status rename(const QString& name, const QString& newDescribe) const;
    // Copies the template, its items and its picture under a new name; the copy is never the default.
    // Returns the new template's identifier.
    Result<int> clone(const QString& name, const QString& newDescribe) const;

    // Stores the order of the common list: the default first, then the others in the given order.
    Status saveCommonOrder(const QStringList& commonInOrder) const;

    // The picture file of a template (empty when it has none or the file is missing).
    QString pictureFile(const QString& name) const;
    // Reads a picture with the size limits; a file that is not a picture gives a message.
    static Result<QImage> readPicture(const QString& file);
    // Replaces the template's picture with the image in the file; nothing changes when it does not decode.
    Status replacePicture(const QString& name, const QString& imageFile) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn
