// Texts of the map page.
var gvoLang = { "zoomIn": "Aproximar", "zoomOut": "Afastar" };
