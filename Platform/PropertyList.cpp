#include "PropertyList.h"

#include "SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

namespace Platform::PropertyList {
namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01).
constexpr qint64 kPlistEpochOffset = 978307200;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// ---- binary lists, checked before they are parsed ------------------------------------------
//
// The binary parser follows object references recursively and unfolds shared objects, so a list
// nested too deep exhausts the stack and one that shares an object many times over exhausts the
// memory and the time. This walk measures both without recursion and without unfolding anything:
// each object is visited once, its depth and unfolded size remembered, so it takes time linear in
// the list's size, and so does the parse it lets through.

constexpr QByteArrayView kBinaryMagic("bplist00");
constexpr qsizetype kTrailerSize = 32;

class BinaryCheck {
public:
    explicit BinaryCheck(QByteArrayView bytes) : m_data(reinterpret_cast<const uchar*>(bytes.data())), m_size(bytes.size()) {}

    // The reason the list cannot be parsed safely, or none.
    std::optional<QString> problem()
    {
        if (m_size < kBinaryMagic.size() + kTrailerSize)
            return damaged();
        const qsizetype trailer = m_size - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const quint64 objects = number(trailer + 8, 8);
        const quint64 root = number(trailer + 16, 8);
        const quint64 table = number(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || objects == 0 || root >= objects
            || table < quint64(kBinaryMagic.size()) || table > quint64(trailer)
            || objects > (quint64(trailer) - table) / m_offsetSize)
            return damaged();
        m_table = qsizetype(table);
        m_objects = qsizetype(objects);
        return walk(qsizetype(root));
    }

private:
    static constexpr qint64 kSaturated = qint64(1) << 61;
    // The values and the bytes of strings and data an object unfolds into, each held below
    // kSaturated so that adding two never overflows.
    struct Cost {
        qint64 values = 1;
        qint64 bytes = 0;
        void add(const Cost& other)
        {
            values = std::min(values + other.values, kSaturated);
            bytes = std::min(bytes + other.bytes, kSaturated);
        }
    };
    struct Object {
        bool container = false;
        qsizetype refs = 0;       // where its references start
        quint64 refCount = 0;
        qint64 bytes = 0;         // the bytes of the string or data it holds
    };
    struct Frame {
        qsizetype index;
        Object object;
        quint64 next = 0;         // the next reference to follow
        int depth = 0;            // deepest nesting below it
        Cost cost = {1, 0};       // what it unfolds into, itself included
    };
    enum State : uchar { Unseen, Open, Done };

    static std::optional<QString> damaged() { return QStringLiteral("a damaged binary property list"); }

    quint64 number(qsizetype at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    // The object's references and what it costs to unfold, or none when its bytes lie outside the
    // object area or it is a string with a NUL character.
    std::optional<Object> object(qsizetype index) const
    {
        const quint64 offset = number(m_table + index * m_offsetSize, m_offsetSize);
        if (offset < quint64(kBinaryMagic.size()) || offset >= quint64(m_table))
            return std::nullopt;
        qsizetype at = qsizetype(offset);
        const uchar marker = m_data[at++];
        const uchar kind = marker >> 4;
        Object result;
        const bool container = kind == 0xA || kind == 0xB || kind == 0xC || kind == 0xD;  // arrays, sets, dictionaries
        const bool text = kind == 0x5 || kind == 0x6;  // ASCII and UTF-16 strings
        const bool data = kind == 0x4;
        if (!container && !text && !data)
            return result;
        quint64 count = marker & 0xF;
        if (count == 0xF) {
            if (at >= m_table || (m_data[at] & 0xF0) != 0x10 || (m_data[at] & 0x0F) > 3)
                return std::nullopt;
            const int width = 1 << (m_data[at] & 0x0F);
            ++at;
            if (m_table - at < width)
                return std::nullopt;
            count = number(at, width);
            at += width;
        }
        if (data) {
            if (count > quint64(m_table - at))
                return std::nullopt;
            result.bytes = qint64(count);
            return result;
        }
        if (text) {
            // The parser keeps strings as C strings: one with a NUL character would be cut short.
            const int unit = kind == 0x6 ? 2 : 1;
            if (count > quint64(m_table - at) / unit)
                return std::nullopt;
            for (qsizetype i = 0; i < qsizetype(count); ++i) {
                if (number(at + i * unit, unit) == 0)
                    return std::nullopt;
            }
            result.bytes = qint64(count) * unit;
            return result;
        }
        result.container = true;
        const quint64 available = quint64(m_table - at) / m_refSize;
        if (count > available || (kind == 0xD && count > available / 2))
            return std::nullopt;
        result.refs = at;
        result.refCount = kind == 0xD ? count * 2 : count;
        return result;
    }

    // Unfolding a shared object copies it for every reference: what the whole list unfolds into
    // may be far larger than the file. A list whose containers are each referred to once unfolds
    // into one value per reference, however often it shares its strings and numbers; shared
    // containers may add only a few thousand values to that. The bytes of shared strings and data
    // may grow linearly with the file, no further.
    qint64 bytesLimit() const
    {
        return std::min(std::max(kUnfoldFactor * qint64(m_size), kMinUnfoldLimit), kMaxUnfoldLimit);
    }

    std::optional<QString> walk(qsizetype root)
    {
        std::vector<State> state(size_t(m_objects), Unseen);
        std::vector<int> depths(size_t(m_objects), 0);
        std::vector<Cost> costs(static_cast<size_t>(m_objects));
        std::vector<Frame> stack;
        qint64 references = 0;  // of every container reached, each counted once

        const auto enter = [&](qsizetype index) -> std::optional<QString> {
            const std::optional<Object> found = object(index);
            if (!found)
                return damaged();
            if (!found->container) {
                state[size_t(index)] = Done;
                costs[size_t(index)] = Cost{1, found->bytes};
                return std::nullopt;
            }
            if (stack.size() >= size_t(kMaxNesting))
                return QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting);
            references += qint64(found->refCount);
            state[size_t(index)] = Open;
            stack.push_back(Frame{index, *found});
            return std::nullopt;
        };
        if (auto problem = enter(root))
            return problem;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.object.refCount) {
                const quint64 child = number(top.object.refs + qsizetype(top.next++) * m_refSize, m_refSize);
                if (child >= quint64(m_objects))
                    return damaged();
                const size_t c = size_t(child);
                if (state[c] == Open)
                    return QStringLiteral("a property list that contains itself");
                if (state[c] == Unseen) {
                    if (auto problem = enter(qsizetype(child)))
                        return problem;
                    if (state[c] == Open)
                        continue;
                }
                top.depth = std::max(top.depth, depths[c]);
                top.cost.add(costs[c]);
                continue;
            }
            const size_t done = size_t(top.index);
            depths[done] = top.depth + 1;
            costs[done] = top.cost;
            state[done] = Done;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.depth = std::max(parent.depth, depths[done]);
                parent.cost.add(costs[done]);
            }
        }
        const Cost& unfolded = costs[size_t(root)];
        const qint64 valuesLimit = references + 1 + kSharedValueAllowance;
        if (unfolded.values > valuesLimit)
            return QStringLiteral("shared objects that unfold into more than %1 values").arg(valuesLimit);
        if (unfolded.bytes > bytesLimit())
            return QStringLiteral("shared strings and data that unfold into more than %1 bytes").arg(bytesLimit());
        return std::nullopt;
    }

    const uchar* m_data;
    qsizetype m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    qsizetype m_table = 0;
    qsizetype m_objects = 0;
};

// ---- text lists, measured before they are parsed ------------------------------------------
//
// A text list nested too deep is refused after it is parsed, and its tree must then be freed
// without the library's recursion: a walk that costs more than linear time when a wide array
// lies at the bottom. Counting the nesting on the tags first refuses such a list before any tree
// is made.

// Whether the text, from `at`, starts with the bytes.
bool startsAt(const QByteArray& text, qsizetype at, QByteArrayView prefix)
{
    return QByteArrayView(text).sliced(at).startsWith(prefix);
}

// Whether the tags of a text list open arrays and dictionaries nested deeper than `limit`.
// Comments and character data are passed over.
bool nestedDeeperThan(const QByteArray& text, int limit)
{
    int depth = 0;
    qsizetype at = 0;
    const auto skipTo = [&](qsizetype from, QByteArrayView end) {
        const qsizetype found = text.indexOf(end, from);
        return found < 0 ? text.size() : found + end.size();
    };
    while ((at = text.indexOf('<', at)) >= 0) {
        if (startsAt(text, at, "<!--")) {
            at = skipTo(at + 4, "-->");
            continue;
        }
        if (startsAt(text, at, "<![CDATA[")) {
            at = skipTo(at + 9, "]]>");
            continue;
        }
        const qsizetype end = text.indexOf('>', at);
        if (end < 0)
            break;
        const bool closing = at + 1 < end && text.at(at + 1) == '/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < end && std::isalnum(uchar(text.at(nameEnd))))
            ++nameEnd;
        const QByteArrayView name = QByteArrayView(text).sliced(nameStart, nameEnd - nameStart);
        if (name == "array" || name == "dict") {
            if (closing)
                depth = std::max(depth - 1, 0);
            else if (text.at(end - 1) != '/' && ++depth > limit)
                return true;
        }
        at = end + 1;
    }
    return false;
}

// ---- conversion ----------------------------------------------------------------------------

// Frees a tree of any depth without recursion: the library's own free recurses once per level.
// Takes off childless nodes from the bottom up, so each removal frees one node alone.
void freeDeepTree(plist_t root)
{
    std::vector<plist_t> path{root};
    while (!path.empty()) {
        plist_t node = path.back();
        plist_t child = nullptr;
        std::unique_ptr<char, decltype(&free)> key(nullptr, &free);
        uint32_t index = 0;
        if (plist_get_node_type(node) == PLIST_ARRAY) {
            const uint32_t size = plist_array_get_size(node);
            if (size > 0) {
                index = size - 1;
                child = plist_array_get_item(node, index);
            }
        } else if (plist_get_node_type(node) == PLIST_DICT) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            char* first = nullptr;
            plist_dict_next_item(node, it, &first, &child);
            free(it);
            key.reset(first);
            if (!first)
                child = nullptr;
        }
        if (!child) {
            path.pop_back();
            if (path.empty())
                plist_free(node);
            continue;
        }
        const plist_type type = plist_get_node_type(child);
        const bool hasChildren = (type == PLIST_ARRAY && plist_array_get_size(child) > 0)
                                 || (type == PLIST_DICT && plist_dict_get_size(child) > 0);
        if (hasChildren)
            path.push_back(child);
        else if (key)
            plist_dict_remove_item(node, key.get());
        else
            plist_array_remove_item(node, index);
    }
}

// Converts a node at the given nesting (the root container is at 1); false when a container
// lies deeper than kMaxNesting.
bool toVariant(plist_t node, int depth, QVariant* out)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        *out = bool(b);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        *out = qint64(v);
        return true;
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        *out = v;
        return true;
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        *out = QString::fromUtf8(s, qsizetype(len));
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(node, &len);
        *out = QByteArray(d, qsizetype(len));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        *out = QDateTime::fromMSecsSinceEpoch((qint64(sec) + kPlistEpochOffset) * 1000 + usec / 1000, QTimeZone::utc());
        return true;
    }
    case PLIST_ARRAY: {
        if (depth > kMaxNesting)
            return false;
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // Item by item in order: looking an item up by its index walks the array from its start
        // when the parser kept no index of it (binary lists), which would make reading quadratic.
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            plist_t child = nullptr;
            plist_array_next_item(node, it, &child);
            if (!child)
                break;
            QVariant item;
            ok = toVariant(child, depth + 1, &item);
            if (!ok)
                break;
            list.append(std::move(item));
        }
        free(it);
        if (ok)
            *out = std::move(list);
        return ok;
    }
    case PLIST_DICT: {
        if (depth > kMaxNesting)
            return false;
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            QVariant item;
            ok = toVariant(value, depth + 1, &item);
            if (ok)
                map.insert(QString::fromUtf8(key), std::move(item));
            free(key);
            if (!ok)
                break;
        }
        free(it);
        if (ok)
            *out = std::move(map);
        return ok;
    }
    default:
        *out = QVariant();
        return true;
    }
}

plist_t fromVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : v.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    default:
        return plist_new_string(v.toString().toUtf8().constData());
    }
}

} // namespace

QVariant fromData(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QVariant();
    };
    if (bytes.startsWith(kBinaryMagic)) {
        if (const std::optional<QString> problem = BinaryCheck(bytes).problem())
            return fail(*problem);
    } else if (bytes.contains('\0')) {
        // Text never holds one; the parser would keep it inside a string or key it cannot measure.
        return fail(QStringLiteral("not a property list"));
    } else if (nestedDeeperThan(bytes, kMaxNesting)) {
        return fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting));
    }
    if (bytes.size() > qsizetype(UINT32_MAX))
        return fail(QStringLiteral("a property list larger than 4 GB"));
    plist_t root = nullptr;
    if (!bytes.isEmpty())
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return fail(QStringLiteral("not a property list"));
    QVariant value;
    if (!toVariant(root, 1, &value)) {
        freeDeepTree(root);
        return fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting));
    }
    plist_free(root);
    return value;
}

QByteArray toXml(const QVariant& value)
{
    PlistPtr root(fromVariant(value));
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root.get(), &xml, &len);
    QByteArray out(xml, qsizetype(len));
    plist_to_xml_free(xml);
    // Our lists carry no document type: the header is the XML declaration, then <plist>.
    const qsizetype body = out.indexOf("<plist");
    const qsizetype doctype = out.indexOf("<!DOCTYPE");
    if (doctype >= 0 && doctype < body) {
        const qsizetype end = out.indexOf('\n', doctype);
        out.remove(doctype, (end >= 0 && end < body ? end + 1 : body) - doctype);
    }
    return out;
}

QVariant readFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QVariant();
    };
    QByteArray bytes;
    if (path.startsWith(u':') || path.startsWith(QLatin1String("qrc:"))) {
        // The program's own resources, in its memory.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        bytes = file.readAll();
    } else {
        QString reason;
        switch (SafeFile::read(path, SafeFile::kMaxStateFileBytes, &bytes, &reason)) {
        case SafeFile::Found::Missing:
            return fail(QStringLiteral("no such file"));
        case SafeFile::Found::Refused:
            return fail(reason);
        case SafeFile::Found::File:
            break;
        }
    }
    return fromData(bytes, error);
}

bool writeFile(const QString& path, const QVariant& value, QString* error)
{
    QString reason;
    if (SafeFile::write(path, toXml(value), SafeFile::Access::OwnerOnly, &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

} // namespace Platform::PropertyList
