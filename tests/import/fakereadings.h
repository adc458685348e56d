#pragma once

#include "cp932.h"
#include "namereadings.h"

// A source of readings installed for the lifetime of the object: "ﾖﾐ", the name's length and twenty ｱ,
// cut at the byte size asked for, so a test sees which name was read and how many bytes were allowed.
class FakeReadings final : public readings::Source {
public:
    FakeReadings() { readings::install(this); }
    ~FakeReadings() override { readings::install(nullptr); }

    QString readingOf(const QString &name, int maxBytes) const override
    {
        return cp932::cut(QStringLiteral("ﾖﾐ%1").arg(name.size()) + QString(20, QChar(u'ｱ')), maxBytes);
    }
};
