// Texts of the map page.
var gvoLang = { "zoomIn": "Zoom in", "zoomOut": "Zoom out" };
