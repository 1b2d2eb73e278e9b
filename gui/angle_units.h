#pragma once
// The two units the Rocking Curve window offers for small angles, arcsec and µrad: the layer
// stack's own choice (layers/offset_unit.h), also used for the plate's scans. The calculations
// keep their own unit (arcsec for the stack engine, µrad for the plate's two-beam module); the
// window converts only what it shows and what it reads.

#include <cmath>

#include <QLineEdit>
#include <QLocale>
#include <QString>

#include "base/number_format.h"
#include "layers/offset_unit.h"

namespace velarix::ui {

using AngleUnit = OffsetUnit;

inline double ArcsecondsToUnit(double arcsec, AngleUnit unit) { return arcsec * UnitsPerArcsecond(unit); }
inline double UnitToArcseconds(double value, AngleUnit unit) { return value / UnitsPerArcsecond(unit); }

inline QString AngleUnitText(AngleUnit unit) {
    return unit == AngleUnit::Microradian ? QStringLiteral(u"µrad") : QStringLiteral("arcsec");
}

// The name of an exported table's offset column, which says its unit as velarix-calc's
// offset_urad does: offset_arcsec, offset_urad.
inline QString OffsetColumnName(AngleUnit unit) {
    return QStringLiteral("offset_") + QLatin1String(OffsetUnitKeyword(unit));
}

// A field that holds an angle in one unit gets the same angle in the other; a field that holds no
// finite number, or one too large to convert, is left as it is (and refused as typed).
inline void ConvertAngleField(QLineEdit* field, AngleUnit from, AngleUnit to) {
    bool ok = false;
    const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
    const double converted = ArcsecondsToUnit(UnitToArcseconds(value, from), to);
    if (ok && std::isfinite(converted)) field->setText(QString::fromStdString(FormatNumber(converted)));
}

}  // namespace velarix::ui
