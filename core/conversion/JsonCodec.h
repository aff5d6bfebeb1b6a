/*
 * Gives each value type a JsonCodec with static write and read, and the serializer calls these
 * recursively. Scalars forward to one writer call and one reader call. Optionals and shared
 * pointers turn an empty value into JSON null and back. Records are written and read through their
 * member table. List codecs also offer fill, which appends to a list that already exists, and
 * readMember uses this when a record's constructor has already made the member's list. Int-keyed
 * maps become objects whose member names are the keys in decimal.
 */
#pragma once

#include "conversion/JsonReader.h"
#include "conversion/JsonWriter.h"
#include "models/Members.h"
#include "models/ObservableList.h"

#include <QList>
#include <QMap>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// How each kind of value is written and read in the JSON form. Records go
// through their member table; everything else has a codec of its own.
namespace ZOLT::Win10::Core::Helpers::detail {

using Models::Record;

// Left undefined on purpose, so using a type that has no specialization below fails at compile
// time rather than at run time.
template<class T> struct JsonCodec;  // no JSON form for this type

// Each scalar needs only one writer method and one reader method, so one macro stamps out both; it
// is undefined right after its uses.
#define ZOLT_JSON_SCALAR(Type, writeCall, readCall)                         \
    template<> struct JsonCodec<Type>                                       \
    {                                                                       \
        static void write(JsonWriter& w, const Type& v) { w.writeCall(v); } \
        static Type read(JsonReader& r) { return r.readCall(); }            \
    };

ZOLT_JSON_SCALAR(int, writeInt, readInt32)
ZOLT_JSON_SCALAR(bool, writeBool, readBool)
ZOLT_JSON_SCALAR(double, writeDouble, readDouble)
ZOLT_JSON_SCALAR(Models::Decimal, writeDecimal, readDecimal)
ZOLT_JSON_SCALAR(QString, writeString, readString)
ZOLT_JSON_SCALAR(QByteArray, writeBytes, readBytes)
ZOLT_JSON_SCALAR(QDateTime, writeDateTime, readDateTime)
ZOLT_JSON_SCALAR(QJsonValue, writeJsonValue, readJsonValue)
#undef ZOLT_JSON_SCALAR

template<class U> struct JsonCodec<std::optional<U>>
{
    static void write(JsonWriter& w, const std::optional<U>& v)
    {
        // An empty optional is written as null; otherwise the inner type's codec writes the value
        // as if there were no optional.
        if (v)
            JsonCodec<U>::write(w, *v);
        else
            w.writeNull();
    }
    static std::optional<U> read(JsonReader& r)
    {
        // Null in the text gives nullopt; anything else is read as a plain U, so an optional<int>
        // that reads 5 holds 5.
        if (r.tryNull())
            return std::nullopt;
        return JsonCodec<U>::read(r);
    }
};

// Member names matched exactly first, then without regard to letter case.
template<Record T> struct MemberNames
{
    static constexpr std::size_t N = Models::MemberCount<T>;
    // Built at compile time from T::Members() in declaration order, so names[i] is the member that
    // VisitMember<T>(i) reaches.
    static constexpr auto names = [] {
        std::array<std::string_view, N> a{};
        std::size_t i = 0;
        std::apply([&](const auto&... m) { ((a[i++] = m.name), ...); }, T::Members());
        return a;
    }();

    static bool same(std::string_view a, std::string_view b)
    {
        // Sizes are compared first, so SameBytes only runs on keys of equal length.
        return a.size() == b.size() && JsonReader::SameBytes(a.data(), b.data(), a.size());
    }

    static bool equalsIgnoreCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            // Folding is ASCII only: 'A' to 'Z' become lower case by adding 32, and every other
            // byte, including the bytes of UTF-8 letters, must match exactly. So "ItemId" equals
            // "ITEMID".
            if (x >= 'A' && x <= 'Z')
                x = char(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = char(y + 32);
            if (x != y)
                return false;
        }
        return true;
    }

    // `hint` is where the previous member was found plus one: members usually
    // come in declaration order.
    static int find(std::string_view key, std::size_t hint)
    {
        // Example: if the last member found was at index 2, hint is 3, and a key equal to names[3]
        // costs a single compare. Otherwise an exact scan runs before the case-blind one, so an
        // exact name always wins. The result is -1 when neither scan finds the key.
        if (hint < N && same(names[hint], key))
            return int(hint);
        for (std::size_t i = 0; i < N; ++i) {
            if (same(names[i], key))
                return int(i);
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (equalsIgnoreCase(names[i], key))
                return int(i);
        }
        return -1;
    }
};

// Containers read into an existing object: the member's own list is filled
// when the record's constructor made one.
template<class C>
concept FillableList = requires(JsonReader& r, C& c)
{
    // Met only by the list codecs below that define fill: ObservableList and QList behind a
    // shared_ptr.
    JsonCodec<std::shared_ptr<C>>::fill(r, c);
};
// A member type qualifies when it is a smart pointer, seen through element_type, to such a
// fillable list.
template<class V>
concept FillableMember = requires
{
    typename V::element_type;
}
&&FillableList<typename V::element_type>;

template<Record T> struct JsonCodec<std::shared_ptr<T>>
{
    static void write(JsonWriter& w, const std::shared_ptr<T>& v)
    {
        if (!v)
            return w.writeNull();
        writeObject(w, *v);
    }

    static void writeObject(JsonWriter& w, const T& obj)
    {
        w.beginObject();
        Models::ForEachMember<T>([&](const auto& m) {
            using V = typename std::remove_cvref_t<decltype(m)>::ValueType;
            // Members flagged NotInJson are left out completely, key and value alike.
            if (m.has(Models::NotInJson))
                return;
            w.key(m.name);
            // A list made on demand that has not been made yet is written as [] without calling
            // get, so writing never makes it. On reading, an empty array leaves it unmade again.
            if constexpr (Models::MadeOnDemand<std::remove_cvref_t<decltype(m)>>) {
                if (m.isMade(obj)) {
                    JsonCodec<V>::write(w, m.get(obj));
                } else {  // the empty list it would be
                    w.beginArray();
                    w.endArray();
                }
            } else {
                JsonCodec<V>::write(w, m.get(obj));
            }
        });
        w.endObject();
    }

    static std::shared_ptr<T> read(JsonReader& r)
    {
        if (r.tryNull())
            return nullptr;
        // T must be default-constructible, and its constructor may already create member lists
        // that readMember later fills.
        auto obj = std::make_shared<T>();
        if constexpr (requires(T & t) {
                          t.BeginFill();
                          t.EndFill();
                      }) {
            // A record that gathers its members while it is filled.
            obj->BeginFill();
            try {
                readObject(r, *obj);
            } catch (...) {
                obj->EndFill();
                throw;
            }
            obj->EndFill();
        } else {
            readObject(r, *obj);
        }
        return obj;
    }

    static void readObject(JsonReader& r, T& obj)
    {
        r.beginObject();
        bool first = true;
        std::string_view key;
        std::size_t hint = 0;
        while (true) {
            // Members usually come in declaration order, each name as declared.
            int index;
            // Fast path: the next key is checked against the name expected next. Only when that
            // fails does nextMember hand back the key for a search. The loop ends when nextMember
            // reports no further member.
            if (hint < MemberNames<T>::N && r.nextMemberIs(first, MemberNames<T>::names[hint]))
                index = int(hint);
            else if (r.nextMember(first, key))
                index = MemberNames<T>::find(key, hint);
            else
                break;
            // Unknown keys have their value skipped and leave hint unchanged.
            if (index < 0) {
                r.skipValue();
                continue;
            }
            // Example: a member found at index 4 makes the next lookup try names[5] first.
            hint = std::size_t(index) + 1;
            // Turns the run-time index into the member descriptor with its static type, so
            // readMember is instantiated for each member type.
            Models::VisitMember<T>(std::size_t(index), [&](const auto& m) { readMember(r, obj, m); });
        }
    }

    template<class M> static void readMember(JsonReader& r, T& obj, const M& m)
    {
        using V = typename M::ValueType;
        // Computed members appear in the written text but are never set from it; their value is
        // still consumed so that the reader stays in step.
        if constexpr (!M::IsWritable) {
            r.skipValue();  // computed members are never set from the text
        } else {
            r.setMember(m.name);
            if constexpr (FillableMember<V> && Models::MadeOnDemand<M>) {
                // Null clears the member to an empty pointer.
                if (r.tryNull())
                    return m.set(obj, V());
                // An empty array leaves the list to be made when asked for.
                r.beginArray();
                bool first = true;
                // An empty array returns without touching the member, which keeps whatever the
                // constructor made, or nothing.
                if (!r.nextElement(first))
                    return;
                // Gathered first, so that the list holds exactly its items:
                // many records hold one or two.
                using List = typename V::element_type;
                // Up to 8 items stay on the stack; the final list is then reserved to its exact
                // count.
                QVarLengthArray<typename List::Item, 8> read;
                do
                    read.append(JsonCodec<typename List::Item>::read(r));
                while (r.nextElement(first));
                typename List::Items items;
                items.reserve(read.size());
                for (auto& item : read)
                    items.append(std::move(item));
                V list = m.get(obj);
                if (!list) {
                    list = std::make_shared<List>();
                    m.set(obj, list);
                }
                // A list that is empty and has no CollectionChanged subscribers takes all items at
                // once through reset; otherwise they are appended one by one after what it already
                // holds.
                if (list->isEmpty() && !list->CollectionChanged.hasSubscribers()) {
                    list->reset(std::move(items));
                } else {
                    for (auto& item : items)
                        list->append(std::move(item));
                }
            } else if constexpr (FillableMember<V>) {
                if (r.tryNull())
                    return m.set(obj, V());
                // An existing list is filled in place, so the object the constructor made is kept.
                // Only when there is none is a fresh one made and set.
                if (V existing = m.get(obj)) {
                    JsonCodec<V>::fill(r, *existing);
                    return;
                }
                auto fresh = std::make_shared<typename V::element_type>();
                JsonCodec<V>::fill(r, *fresh);
                m.set(obj, std::move(fresh));
            } else if constexpr (std::is_same_v<V, QString> && requires(T & t, std::string_view s) {
                                     t.FillText(s, s, true);
                                 }) {
                // A record being filled takes its texts as UTF-8.
                std::string scratch;
                std::string_view utf8;
                // present reports whether a string was there at all; utf8 may point into scratch,
                // so scratch must outlive its use below.
                const bool present = r.readUtf8(utf8, scratch);
                // FillText sees the text first; when it returns true it has taken the value, and
                // the member is not set here.
                if (obj.FillText(m.name, utf8, present))
                    return;
                // A missing string sets a null QString and "" sets an empty non-null one, so the
                // two stay apart.
                if (!present)
                    m.set(obj, QString());
                else if (utf8.empty())
                    m.set(obj, QString(QLatin1String("")));  // empty, not null
                else
                    m.set(obj, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            } else {
                // Every other member type is read through its own codec.
                m.set(obj, JsonCodec<V>::read(r));
            }
        }
    }
};

// Arrays: written item by item; read by appending to a container.
template<class Container, class Item> struct ArrayCodec
{
    static void write(JsonWriter& w, const Container& items)
    {
        w.beginArray();
        for (const auto& item : items) {
            w.element();
            JsonCodec<Item>::write(w, item);
        }
        w.endArray();
    }

    template<class Append> static void readItems(JsonReader& r, Append&& append)
    {
        r.beginArray();
        bool first = true;
        while (r.nextElement(first))
            append(JsonCodec<Item>::read(r));
    }
};

template<class T> struct JsonCodec<std::shared_ptr<Models::ObservableList<T>>>
{
    using List = Models::ObservableList<T>;
    using Item = std::shared_ptr<T>;
    static void write(JsonWriter& w, const std::shared_ptr<List>& v)
    {
        if (!v)
            return w.writeNull();
        ArrayCodec<List, Item>::write(w, *v);
    }
    static void fill(JsonReader& r, List& list)
    {
        // Appends after the items already in the list; nothing is cleared first.
        ArrayCodec<List, Item>::readItems(r, [&](Item item) { list.append(std::move(item)); });
    }
    static std::shared_ptr<List> read(JsonReader& r)
    {
        if (r.tryNull())
            return nullptr;
        // A new list has no one to tell: its items go in at once, moved.
        typename List::Items items;
        // Items are gathered first, so the new list is constructed once with all of them.
        ArrayCodec<List, Item>::readItems(r, [&](Item item) { items.append(std::move(item)); });
        return std::make_shared<List>(std::move(items));
    }
};

template<class E> struct JsonCodec<std::shared_ptr<QList<E>>>
{
    static void write(JsonWriter& w, const std::shared_ptr<QList<E>>& v)
    {
        if (!v)
            return w.writeNull();
        ArrayCodec<QList<E>, E>::write(w, *v);
    }
    static void fill(JsonReader& r, QList<E>& list)
    {
        ArrayCodec<QList<E>, E>::readItems(r, [&](E item) { list.append(std::move(item)); });
    }
    static std::shared_ptr<QList<E>> read(JsonReader& r)
    {
        if (r.tryNull())
            return nullptr;
        // Reading a fresh QList is fill on an empty list.
        auto list = std::make_shared<QList<E>>();
        fill(r, *list);
        return list;
    }
};

// Plain containers as values: null reads as an empty one.
template<class Container, class E> struct ValueListCodec
{
    static void write(JsonWriter& w, const Container& v) { ArrayCodec<Container, E>::write(w, v); }
    static Container read(JsonReader& r)
    {
        // These containers are plain values with no null form, so JSON null reads as an empty
        // container.
        Container c;
        if (r.tryNull())
            return c;
        ArrayCodec<Container, E>::readItems(r, [&](E item) { c.push_back(std::move(item)); });
        return c;
    }
};

template<class E> struct JsonCodec<QList<E>> : ValueListCodec<QList<E>, E>
{};
template<class E> struct JsonCodec<std::vector<E>> : ValueListCodec<std::vector<E>, E>
{};

// Maps from integers: an object whose member names are the keys in decimal.
template<class Map, class V> struct IntMapCodec
{
    static void write(JsonWriter& w, const Map& map)
    {
        w.beginObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // 16 characters hold any int; "-2147483648", the longest, has 11.
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, keyOf(it)).ptr;
            w.key(std::string_view(digits, end - digits));
            JsonCodec<V>::write(w, valueOf(it));
        }
        w.endObject();
    }
    static Map read(JsonReader& r)
    {
        Map map;
        if (r.tryNull())
            return map;
        r.beginObject();
        bool first = true;
        std::string_view name;
        while (r.nextMember(first, name)) {
            int key = 0;
            // The whole name must parse and fit an int: "12" passes, while "12a" or "3000000000"
            // goes to r.fail.
            const auto res = std::from_chars(name.data(), name.data() + name.size(), key);
            if (res.ec != std::errc() || res.ptr != name.data() + name.size())
                r.fail(QStringLiteral("'%1' is not a 32-bit integer key.")
                           .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
            // When a key repeats, the later value replaces the earlier one.
            map[key] = JsonCodec<V>::read(r);
        }
        return map;
    }

private:
    template<class It> static int keyOf(const It& it)
    {
        // key() and value() serve QMap iterators, and ->first and ->second serve std::map, so one
        // codec handles both maps.
        if constexpr (requires { it.key(); })
            return it.key();
        else
            return it->first;
    }
    template<class It> static const V& valueOf(const It& it)
    {
        if constexpr (requires { it.value(); })
            return it.value();
        else
            return it->second;
    }
};

template<class V> struct JsonCodec<QMap<int, V>> : IntMapCodec<QMap<int, V>, V>
{};
template<class V> struct JsonCodec<std::map<int, V>> : IntMapCodec<std::map<int, V>, V>
{};

}  // namespace ZOLT::Win10::Core::Helpers::detail
