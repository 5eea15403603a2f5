// Texts of the map page.
var gvoLang = { "zoomIn": "Приблизить", "zoomOut": "Отдалить" };
