#pragma once

#include "models/Event.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>

namespace ZOLT::Win10::Core::Models {

// The base of the bindable records: the change notification that screens and
// list views listen to. Records are shared objects, held by std::shared_ptr,
// and compare by identity only.
class BaseModel
{
public:
    BaseModel() = default;
    virtual ~BaseModel() = default;
    BaseModel(const BaseModel&) = delete;
    BaseModel& operator=(const BaseModel&) = delete;

    // Called with (this record, the property's name); an empty name means
    // "everything may have changed".
    Event<BaseModel, BaseModel*, const QString&> PropertyChanged;

    // The equality that decides whether a setter changes anything: texts
    // ordinal with null differing from empty, NaN equal to NaN, 0.0 equal to
    // -0.0, byte arrays, lists and records only when they are the same object.
    static bool SameValue(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }
    static bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    static bool SameValue(const QByteArray& a, const QByteArray& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a.constData() == b.constData() && a.size() == b.size();
    }
    template<class T> static bool SameValue(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return a == b; }
    template<class T> static bool SameValue(const T& a, const T& b) { return a == b; }

protected:
    // Tells the subscribers, if any, that `propertyName` changed.
    void OnPropertyChanged(const QString& propertyName) { PropertyChanged.raise(this, propertyName); }

    // Stores `value` and announces `propertyName` unless the store already
    // holds the same value; returns whether it changed.
    template<class T>
    bool SetProperty(T& backingStore, const T& value, const QString& propertyName,
                     const std::function<void()>& onChanged = {})
    {
        if (SameValue(backingStore, value))
            return false;
        backingStore = value;
        if (onChanged)
            onChanged();
        OnPropertyChanged(propertyName);
        return true;
    }
};

}  // namespace ZOLT::Win10::Core::Models
