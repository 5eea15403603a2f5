// Texts of the map page.
var gvoLang = { "zoomIn": "Vergrößern", "zoomOut": "Verkleinern" };
