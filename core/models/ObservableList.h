#pragma once

#include "models/Event.h"

#include <QList>

#include <memory>

namespace ZOLT::Win10::Core::Models {

enum class CollectionChangeAction { Add, Remove, Replace, Move, Reset };

// What changed in an ObservableList. Add: newItems at newStartingIndex.
// Remove: oldItems from oldStartingIndex. Replace: oldItems by newItems at
// both indexes. Move: newItems (= oldItems) from oldStartingIndex to
// newStartingIndex. Reset: the whole content changed (cleared or replaced).
template<class T> struct CollectionChange
{
    CollectionChangeAction action = CollectionChangeAction::Reset;
    QList<std::shared_ptr<T>> newItems;
    QList<std::shared_ptr<T>> oldItems;
    qsizetype newStartingIndex = -1;
    qsizetype oldStartingIndex = -1;
};

// A list of shared records that announces every change, for the list views
// (the cart, the product list, the tier prices, the addresses). It is itself a
// shared object: held by std::shared_ptr, compared by identity. Records are
// found, indexed and removed by identity.
template<class T> class ObservableList
{
public:
    using Item = std::shared_ptr<T>;
    using Items = QList<Item>;
    using Change = CollectionChange<T>;
    using const_iterator = typename Items::const_iterator;

    ObservableList() = default;
    explicit ObservableList(Items items) : m_items(std::move(items)) {}
    ObservableList(const ObservableList&) = delete;
    ObservableList& operator=(const ObservableList&) = delete;

    Event<ObservableList, const Change&> CollectionChanged;

    qsizetype size() const { return m_items.size(); }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Item& at(qsizetype i) const { return m_items.at(i); }
    const Item& operator[](qsizetype i) const { return m_items.at(i); }
    const Items& items() const { return m_items; }
    const_iterator begin() const { return m_items.cbegin(); }
    const_iterator end() const { return m_items.cend(); }

    qsizetype indexOf(const Item& item) const { return m_items.indexOf(item); }
    bool contains(const Item& item) const { return m_items.contains(item); }

    void reserve(qsizetype n) { m_items.reserve(n); }

    void append(Item item) { insert(m_items.size(), std::move(item)); }

    void insert(qsizetype i, Item item)
    {
        m_items.insert(i, item);
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Add, {item}, {}, i, -1);
    }

    void removeAt(qsizetype i)
    {
        Item old = m_items.takeAt(i);
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Remove, {}, {old}, -1, i);
    }

    // Removes the first occurrence of this very record; false when absent.
    bool remove(const Item& item)
    {
        const qsizetype i = m_items.indexOf(item);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    void replace(qsizetype i, Item item)
    {
        Item old = m_items.at(i);
        m_items.replace(i, item);
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Replace, {item}, {old}, i, i);
    }

    void move(qsizetype from, qsizetype to)
    {
        Item item = m_items.at(from);
        m_items.move(from, to);
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Move, {item}, {item}, to, from);
    }

    void clear()
    {
        m_items.clear();
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Reset, {}, {}, -1, -1);
    }

    // Replaces the whole content at once with one Reset.
    void reset(Items items)
    {
        m_items = std::move(items);
        if (CollectionChanged.hasSubscribers())
            raise(CollectionChangeAction::Reset, {}, {}, -1, -1);
    }

private:
    void raise(CollectionChangeAction action, Items newItems, Items oldItems, qsizetype newIndex, qsizetype oldIndex)
    {
        Change change;
        change.action = action;
        change.newItems = std::move(newItems);
        change.oldItems = std::move(oldItems);
        change.newStartingIndex = newIndex;
        change.oldStartingIndex = oldIndex;
        CollectionChanged.raise(change);
    }

    Items m_items;
};

template<class T> using ObservableListPtr = std::shared_ptr<ObservableList<T>>;

}  // namespace ZOLT::Win10::Core::Models
