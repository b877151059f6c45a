#include "gui/window_layout.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

namespace gui {

namespace {
constexpr int kTwipsPerPixel = 15;
}

int pixelsFromTwips(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

void place(QWidget* control, const char* name, Twips where) {
    control->setObjectName(name);
    control->setGeometry(pixelsFromTwips(where.left), pixelsFromTwips(where.top), pixelsFromTwips(where.width),
                         pixelsFromTwips(where.height));
}

QFont arialBold(double points) {
    QFont font("Arial");
    font.setPointSizeF(points);
    font.setBold(true);
    // On Windows Qt draws fonts of the default hinting through GDI, which
    // under Wine hints the bold face's stems at these sizes down to the
    // regular one's and leaves a capital I out; vertical hinting alone goes
    // through DirectWrite, which keeps them. On Linux it is fontconfig's
    // usual slight hinting.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void setTextColour(QWidget* control, const QColor& colour) {
    QPalette colours = control->palette();
    colours.setColor(QPalette::All, QPalette::WindowText, colour);
    colours.setColor(QPalette::All, QPalette::Text, colour);
    control->setPalette(colours);
}

void setWhiteBackground(QWidget* control) {
    QPalette colours = control->palette();
    colours.setColor(QPalette::All, QPalette::Base, Qt::white);
    control->setPalette(colours);
}

QPushButton* makeButton(QWidget* window, const char* name, const char* caption, Twips where, const char* tip) {
    auto* button = new QPushButton(QString::fromUtf8(caption), window);
    place(button, name, where);
    button->setFont(arialBold());
    button->setToolTip(QString::fromUtf8(tip));
    return button;
}

QLabel* makeLabel(QWidget* window, const char* name, const char* caption, Twips where) {
    auto* label = new QLabel(QString::fromUtf8(caption), window);
    place(label, name, where);
    label->setFont(arialBold());
    // The text starts at the label's top edge, not centred in its height.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void setTabChain(std::initializer_list<QWidget*> order) {
    std::vector<QWidget*> focusable;
    for (QWidget* control : order) {
        if (control->focusPolicy() != Qt::NoFocus) focusable.push_back(control);
    }
    for (std::size_t i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
}

}  // namespace gui
