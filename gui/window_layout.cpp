#include "gui/window_layout.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "gui/controls/whole_caption_button.h"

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

namespace {

double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QColor blend(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// The text of a disabled white field: greyed, as a disabled field's is, yet
// 5.2 : 1 against the white.
const QColor kDisabledFieldText(109, 109, 109);

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background) {
    // The midpoint of contrast: black and white stand out from it alike.
    const bool darkBackground = relativeLuminance(background) < 0.18;
    const QColor towards = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int kSteps = 100;
    for (int step = 0; step <= kSteps; ++step) {
        const QColor tried = blend(colour, towards, static_cast<double>(step) / kSteps);
        if (contrastRatio(tried, background) >= kReadableContrast) return tried;
    }
    return towards;
}

void setTextColour(QWidget* control, const QColor& colour) {
    QPalette colours = control->palette();
    const QColor shown = readableOn(colour, colours.color(control->backgroundRole()));
    colours.setColor(QPalette::All, QPalette::WindowText, shown);
    colours.setColor(QPalette::All, QPalette::Text, shown);
    control->setPalette(colours);
}

void setWhiteBackground(QWidget* control) {
    QPalette colours = control->palette();
    colours.setColor(QPalette::All, QPalette::Base, Qt::white);
    // A drive list draws its chosen drive in the button text colour.
    for (const QPalette::ColorRole text : {QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(QPalette::Active, text, Qt::black);
        colours.setColor(QPalette::Inactive, text, Qt::black);
        colours.setColor(QPalette::Disabled, text, kDisabledFieldText);
    }
    control->setPalette(colours);
}

QPushButton* makeButton(QWidget* window, const char* name, const char* caption, Twips where, const char* tip) {
    auto* button = new WholeCaptionButton(QString::fromUtf8(caption), window);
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
