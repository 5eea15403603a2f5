// Texts of the map page.
var gvoLang = { "zoomIn": "확대", "zoomOut": "축소" };
