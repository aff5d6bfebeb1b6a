#pragma once
// A settings view for the service tests: a plain map that the test fills.

#include "services/LocalSettingsView.h"

#include <QHash>

class MapSettings : public ZOLT::Win10::Core::Services::LocalSettingsView
{
public:
    std::optional<QString> Text(const QString& key) const override
    {
        const auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    QHash<QString, QString> values;
};
