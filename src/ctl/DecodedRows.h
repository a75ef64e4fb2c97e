#pragma once

#include "ctl/Listing.h"

#include <QByteArray>
#include <QByteArrayView>

namespace fp::ctl {

// The row of a line with bytes beyond ASCII: decoded as the site list decodes it.
void decodedRow(std::string_view line, ListedRow& row);

// The row of any line (see listedRow).
bool listedRow(QByteArrayView line, ListedRow& row);

// The listing of a whole content.
QByteArray listAsText(QByteArrayView content);
QByteArray listAsJson(QByteArrayView content);

} // namespace fp::ctl
