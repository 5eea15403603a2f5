/*
 * Holds the expected text of every table definition, keyed by table name, so that a database's own
 * schema can be compared with it. Apart from OB_HXLLib, each table starts with fID as primary key
 * and then fZero. NTag, FTag, Val and VSTag share the same four start and end columns, with Val
 * adding a value, and the three Prop tables differ only in the type of fValue. No statement
 * declares a foreign key, so columns such as fParentID or fNextID are plain integers to the
 * database, and it does not check that the row they name exists.
 */
#pragma once
// The CREATE statements of a new project database, written out by hand from the file format.

#include <map>
#include <string>

// The text has to match to the letter, so column order, spacing and type names all count. Adjacent
// literals are joined with nothing between them, so a piece that breaks between words must carry
// the space itself, as "fTypeName " does before "VARCHAR(128))". The table name stands both in the
// key and in the statement, and the two must be changed together. A repeated key would be dropped
// without an error. The map iterates in key order, not in the order written here, and being const
// it is read with find() or at(), not with [].
inline const std::map<std::string, std::string> kExpectedSchema = {
    {"OB_HXLLib", "CREATE TABLE OB_HXLLib (fUserType INT, fDBType INT, fObjNo INT, fObjFreeNo INT, fTypeName "
                  "VARCHAR(128))"},
    {"TypeD", "CREATE TABLE TypeD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fIcon VARCHAR(256), "
              "fParentID INT, fValID INT, fOrder INT, fUserFlag INT, fVStyleID INT)"},
    {"TagD", "CREATE TABLE TagD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT, "
             "fDescription VARCHAR(256), fUserText TEXT)"},
    {"FileD", "CREATE TABLE FileD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT, "
              "fDescription VARCHAR(256), fUserText TEXT)"},
    {"ValD", "CREATE TABLE ValD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fParentID INT, "
             "fObjType INT, fNextID INT, fPrevID INT, fUserFlag INT)"},
    {"NTag", "CREATE TABLE NTag (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
             "fEndID INT)"},
    {"FTag", "CREATE TABLE FTag (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
             "fEndID INT)"},
    {"Val", "CREATE TABLE Val (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
            "fEndID INT, fValue TEXT)"},
    {"CP", "CREATE TABLE CP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fPosX INT, fPosY INT, "
           "fLongitude DOUBLE, fLatitude DOUBLE, fName TEXT)"},
    {"POI", "CREATE TABLE POI (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(128), fTypeID INT, fMapID INT, "
            "fLongitude DOUBLE, fLatitude DOUBLE, fRealLong DOUBLE, fRealLati DOUBLE, fAltitude DOUBLE)"},
    {"WP",
     "CREATE TABLE WP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fNextID INT, fGPSLogID INT, "
     "fMapID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, fLatitude DOUBLE, fAltitude DOUBLE, fOrder INT, "
     "fTemperature DOUBLE, fMBar DOUBLE, fBPM DOUBLE, fRPM DOUBLE, fMBarAlti DOUBLE, fRPMSpeed DOUBLE)"},
    {"Line",
     "CREATE TABLE Line (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fTypeID INT, fIsGroup INT, "
     "fParentID INT, fVPID INT, fStartID INT, fEndID INT, f1stWPID INT, fLstWPID INT, fMapID INT)"},
    {"Map",
     "CREATE TABLE Map (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fFile VARCHAR(256), "
     "fParentID INT, fBeCal INT, fOrder INT, fMapLevel INT, fMapGSize INT, fMapWidth INT, fMapHeight INT, "
     "fMapGlobal INT, fMapLBLong DOUBLE, fMapLBLati DOUBLE, fMapLULong DOUBLE, fMapLULati DOUBLE, "
     "fMapRULong DOUBLE, fMapRULati DOUBLE, fMapRBLong DOUBLE, fMapRBLati DOUBLE)"},
    {"PropInt", "CREATE TABLE PropInt (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT, "
                "fObjID INT, fUserFlag INT, fValue INT)"},
    {"PropDouble",
     "CREATE TABLE PropDouble (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT, "
     "fObjID INT, fUserFlag INT, fValue DOUBLE)"},
    {"PropText", "CREATE TABLE PropText (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT, "
                 "fObjID INT, fUserFlag INT, fValue TEXT)"},
    {"VP", "CREATE TABLE VP (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(128), fTypeID INT, fParentID INT, "
           "fPOIID INT, fWPID INT, fVPID INT, fOrder INT)"},
    {"GPSLog", "CREATE TABLE GPSLog (fID INT PRIMARY KEY, fZero INT, fGPSTime1 INT, fGPSTime2 INT, "
               "fGPSSpeed DOUBLE, fGSensorX DOUBLE, fGSensorY DOUBLE, fGSensorZ DOUBLE)"},
    {"VStyle", "CREATE TABLE VStyle (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fVSDefineType INT, "
               "fVSStyleType INT, fVSPattern INT, fVSWidth INT, fVSHeight INT, fVSFColor INT, fVSBColor INT, "
               "fVSOColor INT, fVSFontSize INT, fVSFontName VARCHAR(128), fVSPatternName VARCHAR(128), "
               "fVSIconName VARCHAR(128))"},
    {"VSTag",
     "CREATE TABLE VSTag (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
     "fEndID INT)"},
};
