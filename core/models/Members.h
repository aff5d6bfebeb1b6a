#pragma once

#include <QList>

#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ZOLT::Win10::Core::Models {

// The member table of a record: each record class declares, once and in
// declaration order, its public members with their getters and setters:
//
//     static constexpr auto Members() { return std::tuple{
//         Field("Tax", &TierPrice::Tax),
//         Property("Id", &TierPrice::Id, &TierPrice::SetId),
//         ReadOnly("Total", &TierPrice::Total) }; }
//
// The JSON form walks this table; so can list views and database mappings.

enum MemberFlag : unsigned {
    NoMemberFlags = 0,
    ReadOnlyMember = 1,  // computed; written but never read from outside
    PublicField = 2,  // a plain data field rather than a property
    NotInJson = 4,  // left out of the JSON form
};

template<class Owner, class Value, class Getter, class Setter> struct MemberInfo
{
    using OwnerType = Owner;
    using ValueType = Value;
    static constexpr bool IsField = std::is_member_object_pointer_v<Getter>;
    static constexpr bool IsWritable = IsField || !std::is_same_v<Setter, std::nullptr_t>;

    std::string_view name;
    Getter getter;
    Setter setter;
    unsigned flags;

    bool has(MemberFlag flag) const { return (flags & flag) != 0; }

    decltype(auto) get(const Owner& owner) const
    {
        if constexpr (IsField)
            return (owner.*getter);
        else
            return (owner.*getter)();
    }

    void set(Owner& owner, Value value) const requires IsWritable
    {
        if constexpr (IsField)
            owner.*getter = std::move(value);
        else
            (owner.*setter)(std::move(value));
    }
};

template<class Owner, class R, class Arg>
constexpr auto Property(std::string_view name, R (Owner::*getter)() const, void (Owner::*setter)(Arg),
                        unsigned flags = NoMemberFlags)
{
    return MemberInfo<Owner, std::remove_cvref_t<R>, R (Owner::*)() const, void (Owner::*)(Arg)>{name, getter, setter,
                                                                                                 flags};
}

template<class Owner, class R>
constexpr auto ReadOnly(std::string_view name, R (Owner::*getter)() const, unsigned flags = NoMemberFlags)
{
    return MemberInfo<Owner, std::remove_cvref_t<R>, R (Owner::*)() const, std::nullptr_t>{name, getter, nullptr,
                                                                                           flags | ReadOnlyMember};
}

template<class Owner, class V>
constexpr auto Field(std::string_view name, V Owner::*field, unsigned flags = NoMemberFlags)
{
    return MemberInfo<Owner, V, V Owner::*, std::nullptr_t>{name, field, nullptr, flags | PublicField};
}

// A list member that the record makes when it is first asked for: `made`
// tells whether it was made (or set) without making it, so that reading and
// writing the JSON form leave a list nobody asked for unmade.
template<class Base> struct OnDemandMemberInfo : Base
{
    bool (Base::OwnerType::*made)() const;

    bool isMade(const typename Base::OwnerType& owner) const { return (owner.*made)(); }
};

template<class Owner, class R, class Arg>
constexpr auto OnDemand(std::string_view name, R (Owner::*getter)() const, void (Owner::*setter)(Arg),
                        bool (Owner::*made)() const)
{
    using Base = decltype(Property(name, getter, setter));
    return OnDemandMemberInfo<Base>{Property(name, getter, setter), made};
}

template<class M>
concept MadeOnDemand = requires(const M& m)
{
    m.made;
};

// A record is any class with a member table.
template<class T>
concept Record = requires
{
    T::Members();
};

template<Record T> constexpr std::size_t MemberCount = std::tuple_size_v<decltype(T::Members())>;

// Calls f(member) for each member in declaration order.
template<Record T, class F> constexpr void ForEachMember(F&& f)
{
    std::apply([&](const auto&... member) { (f(member), ...); }, T::Members());
}

// Calls f(member) for the member at `index`; false when out of range.
template<Record T, class F> bool VisitMember(std::size_t index, F&& f)
{
    static constexpr auto members = T::Members();
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return ((index == I ? (f(std::get<I>(members)), true) : false) || ...);
    }
    (std::make_index_sequence<MemberCount<T>>{});
}

// A plain list of shared records (order lines, receipt lines): shared like
// the records, null when absent.
template<class T> using RecordList = QList<std::shared_ptr<T>>;
template<class T> using RecordListPtr = std::shared_ptr<RecordList<T>>;

}  // namespace ZOLT::Win10::Core::Models

// Accessors of a plain stored member, for use in a record's public section:
// `Type Name() const` and `void SetName(const Type&)`, stored in m_Name.
#define ZOLT_STORED(Type, Name)       \
public:                               \
    Type Name() const                 \
    {                                 \
        return m_##Name;              \
    }                                 \
    void Set##Name(const Type& value) \
    {                                 \
        m_##Name = value;             \
    }                                 \
                                      \
private:                              \
    Type m_##Name{};                  \
                                      \
public:

// Accessors of a member whose setter announces its own name (BaseModel).
#define ZOLT_NOTIFIED(Type, Name)                            \
public:                                                      \
    Type Name() const                                        \
    {                                                        \
        return m_##Name;                                     \
    }                                                        \
    void Set##Name(const Type& value)                        \
    {                                                        \
        SetProperty(m_##Name, value, QStringLiteral(#Name)); \
    }                                                        \
                                                             \
private:                                                     \
    Type m_##Name{};                                         \
                                                             \
public:

// Its table entry: Property("Name", &Class::Name, &Class::SetName).
#define ZOLT_MEMBER(Class, Name) ::ZOLT::Win10::Core::Models::Property(#Name, &Class::Name, &Class::Set##Name)
