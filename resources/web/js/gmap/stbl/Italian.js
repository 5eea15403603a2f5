// Texts of the map page.
var gvoLang = { "zoomIn": "Ingrandisci", "zoomOut": "Riduci" };
