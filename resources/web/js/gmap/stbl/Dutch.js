// Texts of the map page.
var gvoLang = { "zoomIn": "Inzoomen", "zoomOut": "Uitzoomen" };
