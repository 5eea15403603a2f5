// Texts of the map page.
var gvoLang = { "zoomIn": "Zoom avant", "zoomOut": "Zoom arrière" };
