pragma Singleton
import QtQuick

// Design tokens for the two themes, the fixed colours, typography, motion and the
// compact sizes. Views take every colour, radius, spacing and size from here.
QtObject {
    id: theme

    // "light" or "dark"; the root sets it.
    property string name: "light"
    readonly property bool dark: name === "dark"

    // Window width, for the compact sizes (below 768 and up to 380).
    property real windowWidth: 1200
    property bool compactLayout: false
    readonly property bool narrow: compactLayout && windowWidth <= 380

    // Themed tokens.
    readonly property color bg: dark ? "#12141c" : "#f5f6fa"
    readonly property color card: dark ? "#1a1d27" : "#ffffff"
    readonly property color border: dark ? "#2a2e3a" : "#e3e6ef"
    // Main text fades to the new theme with the page background; nothing else does.
    property color text: dark ? "#e8eaf2" : "#1a1d27"
    Behavior on text { ColorAnimation { duration: theme.themeFadeDuration } }
    readonly property color bgElevated: dark ? "#141416" : "#ffffff"
    readonly property color bgSubtle: dark ? "#1c1c1f" : "#f0f0f2"
    readonly property color textSub: dark ? "#a1a1aa" : "#6b7280"
    readonly property color textMuted: dark ? "#71717a" : "#9ca3af"
    readonly property color accent: dark ? "#818cf8" : "#6366f1"
    readonly property color accentHover: dark ? "#a5b4fc" : "#4f46e5"
    readonly property color accentGradFrom: dark ? "#818cf8" : "#6366f1"
    readonly property color accentGradTo: dark ? "#c084fc" : "#8b5cf6"
    readonly property color ok: "#10b981"
    readonly property color bad: "#ef4444"
    readonly property real shadowSmAlpha: dark ? 0.30 : 0.04
    readonly property real shadowMdAlpha: dark ? 0.40 : 0.06
    readonly property real shadowLgAlpha: dark ? 0.50 : 0.08
    readonly property int radius: 12
    readonly property int radiusSm: 8
    // The system's UI font.
    readonly property string fontFamily: Qt.application.font.family

    // Fixed colours.
    readonly property color brand: "#667eea"
    readonly property color brandGradFrom: "#667eea"
    readonly property color brandGradTo: "#764ba2"
    readonly property color mutedGrey: "#8a94a6"
    readonly property color white: "#ffffff"
    readonly property color focusRing: "#1f6366f1"     // #6366f11f as Qt's #aarrggbb
    readonly property color tagOkFill: "#1f10b981"
    readonly property color tagBadFill: "#1fef4444"
    readonly property color payMsgFill: "#1a6366f1"
    readonly property color navOnFill: Qt.rgba(102 / 255, 126 / 255, 234 / 255, 0.18)
    readonly property color dangerFill: dark ? "#3a1d1d" : "transparent"
    readonly property color dangerText: dark ? "#ff8080" : bad
    readonly property color dangerLine: dark ? "#5a2828" : bad
    readonly property color errorFill: "#ffdddd"
    readonly property color errorText: "#990000"
    readonly property color successFill: "#ddffdd"
    readonly property color successText: "#006600"
    readonly property color overlayDim: Qt.rgba(0, 0, 0, 0.5)
    readonly property color badgeRed: "#ee3333"
    readonly property color compactBg: dark ? "#0f1117" : "#f5f6fa"

    // Page kit colours: the count pill and tag chips, the search box's and cards'
    // shadows, the chip that is on.
    readonly property color chipFill: dark ? "#2a2e3a" : "#f0f2f5"
    readonly property color chipText: dark ? white : text
    readonly property color chipOn: brand
    readonly property color searchShadow: "#0f000000"   // #0000000f
    readonly property color cardShadow: "#0a000000"     // #0000000a
    readonly property color cardShadowHover: "#14000000"

    // Card stripes: green, indigo, amber, red, then the accent gradient.
    readonly property var stripeFrom: ["#10b981", "#6366f1", "#f59e0b", "#ef4444"]
    readonly property var stripeTo: ["#059669", "#8b5cf6", "#f97316", "#dc2626"]
    function stripeStart(i) { return i < 4 ? stripeFrom[i] : accentGradFrom }
    function stripeEnd(i) { return i < 4 ? stripeTo[i] : accentGradTo }

    // Typography: desktop sizes, overridden in the compact layout.
    readonly property int fontPage: narrow ? 14 : compactLayout ? 15 : 16
    readonly property int fontControl: narrow ? 15 : compactLayout ? 15 : 14
    readonly property int fontField: narrow ? 15 : compactLayout ? 16 : 14
    readonly property int fontH1: narrow ? 22 : compactLayout ? 26 : 28
    readonly property int fontH2: narrow ? 18 : compactLayout ? 22 : 20
    readonly property int fontH3: narrow ? 16 : compactLayout ? 18 : 16
    readonly property int fontSub: 13
    readonly property int fontName: 15
    readonly property int fontTag: 12
    readonly property int fontSmall: 12
    readonly property int controlMinHeight: compactLayout ? 44 : 0

    // Spacing.
    readonly property int listSpacing: 10
    readonly property int rowPadV: 16
    readonly property int rowPadH: 20
    readonly property int contentPadV: compactLayout ? 20 : 32
    readonly property int contentPadH: compactLayout ? 20 : 40
    readonly property int contentMaxWidth: 1200
    readonly property int sidebarWidth: 240
    readonly property int navbarTopHeight: 64
    readonly property int navbarBottomHeight: 72

    // Page kit sizes: the page column, its head, search box, chips, cards and avatars,
    // the empty state.
    readonly property int pagePad: 20
    readonly property int pageMaxWidth: 1100
    readonly property int headGap: 16
    readonly property int headBelow: 20
    readonly property int countFont: 14
    readonly property int searchHeight: 52
    readonly property int searchRadius: 14
    readonly property int searchFont: 16
    readonly property int searchIconFont: 20
    readonly property int clearFont: 18
    readonly property int chipFont: 13
    readonly property int chipTagFont: 12
    readonly property int cardPad: 14
    readonly property int cardRadius: 14
    readonly property int cardSpacing: 8
    readonly property int cardHoverDuration: 150
    readonly property int avatarSize: 48
    readonly property int avatarFont: 20
    readonly property int emptyIconFont: 64

    // What only one page uses.
    readonly property QtObject students: QtObject {
        readonly property color miniTagFill: theme.dark ? "#2d3356" : "#e8ecff"
        readonly property color miniTagText: theme.brand
        readonly property color debt: "#e53e3e"
        readonly property color low: "#dd6b20"
        readonly property int miniTagFont: 11
        readonly property int metaFont: 12
        readonly property int balanceFont: 18
        readonly property int balanceLabelFont: 11
    }
    readonly property QtObject importSheet: QtObject {
        // The duplicate warning on light yellow.
        readonly property color warnFill: "#fff3cd"
        readonly property color warnText: "#856404"
        readonly property int maxWidth: 700
        readonly property int previewMaxHeight: 300
        readonly property int rowHeight: 32
        readonly property int rowHeightCompact: 36
    }
    readonly property QtObject financePage: QtObject {
        // The net profit: green from 0 up, red below.
        readonly property color profit: "#2ecc71"
        readonly property color loss: "#e74c3c"
    }
    readonly property QtObject todayPage: QtObject {
        // The counters: a dark line whatever the theme, and bright value colours.
        readonly property color counterLine: "#333333"
        readonly property color counterBad: "#ff6666"
        readonly property color counterWarn: "#ffcc66"
        readonly property color counterOk: "#66ff66"
        readonly property int counterRadius: 12
        readonly property int counterSpacing: 12
        readonly property int counterValueFont: 22
    }
    readonly property QtObject reportsPage: QtObject {
        readonly property int sectionFont: 18
        readonly property int sectionAbove: 28
        readonly property int sectionBelow: 12
        readonly property int monthFieldWidth: 160
    }
    readonly property QtObject leadsBoard: QtObject {
        readonly property int columnWidth: theme.compactLayout ? 240 : 260
        readonly property int columnMinHeight: 300
        readonly property int columnSpacing: 14
        readonly property int keyStep: 120   // sideways per arrow key or wheel notch
        readonly property int headPadV: 12
        readonly property int headPadH: 14
        readonly property int headFont: 14
        readonly property int countFont: 11
        readonly property int countMinWidth: 22
        readonly property int bodyPad: 10
        readonly property int cardPad: 12
        readonly property int cardRadius: 8
        readonly property int cardSpacing: 8
        readonly property int nameFont: 14
        readonly property int subFont: 12
        readonly property int noteRadius: 6
        readonly property int scrollBarHeight: 8
    }

    readonly property QtObject calendar: QtObject {
        readonly property int tableMinWidth: 800
        readonly property int cellMinWidth: 100
        readonly property int cellHeight: 50
        readonly property int cellPadV: 6
        readonly property int cellPadH: 8
        readonly property int tableFont: 13
        readonly property int timeFont: 11
        readonly property int eventFont: 12
        readonly property int eventSubFont: 11
        readonly property int eventRadius: 6
        readonly property color todayFill: "#146366f1"   // #6366f114
        // Event fills at 15 %, by status, and their left bars.
        readonly property color scheduledFrom: "#266366f1"
        readonly property color scheduledTo: "#268b5cf6"
        readonly property color doneFrom: "#2610b981"
        readonly property color doneTo: "#26059669"
        readonly property color cancelledFrom: "#26ef4444"
        readonly property color cancelledTo: "#26dc2626"
        readonly property real cancelledOpacity: 0.6
        // Shared by every event of a week (thousands of them), so each makes none of its own.
        readonly property Gradient scheduledFill: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: theme.calendar.scheduledFrom }
            GradientStop { position: 1; color: theme.calendar.scheduledTo }
        }
        readonly property Gradient doneFill: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: theme.calendar.doneFrom }
            GradientStop { position: 1; color: theme.calendar.doneTo }
        }
        readonly property Gradient cancelledFill: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: theme.calendar.cancelledFrom }
            GradientStop { position: 1; color: theme.calendar.cancelledTo }
        }
        readonly property font whoFont: Qt.font({family: theme.fontFamily, pixelSize: eventFont, weight: Font.DemiBold})
        readonly property font whoFontStruck: Qt.font({family: theme.fontFamily, pixelSize: eventFont,
                                                       weight: Font.DemiBold, strikeout: true})
        readonly property font subFont: Qt.font({family: theme.fontFamily, pixelSize: eventSubFont})
        readonly property font subFontStruck: Qt.font({family: theme.fontFamily, pixelSize: eventSubFont, strikeout: true})
    }
    readonly property QtObject journal: QtObject {
        readonly property color starOn: "#f59e0b"
        readonly property color starOff: theme.textMuted
        readonly property int starFont: 22
    }

    // Motion (milliseconds).
    readonly property int slideDuration: 300
    readonly property int themeFadeDuration: 300
    readonly property int hoverDuration: 180
    readonly property int progressDuration: 400

    // The line with "Отменить" after a change easy to make by a slip.
    readonly property QtObject undo: QtObject {
        readonly property int toastDuration: 6000
        readonly property int toastBelow: 24          // from the window's bottom edge
        readonly property int toastBelowCompact: 96   // above the compact layout's buttons
        readonly property int toastMaxWidth: 520
        readonly property int pairMaxWidth: 280       // one button of the pair, text elided
    }
}
