#include "SessList.h"

const char* const kSessListCreateSql =
    "CREATE TABLE SessList(id INTEGER PRIMARY KEY AUTOINCREMENT,gid INTEGER DEFAULT 0,uid INTEGER DEFAULT 0,"
    "devModel INTEGER,mark INTEGER DEFAULT 0,markName TEXT,respCode INTEGER DEFAULT -1,userName TEXT,"
    "raceType INTEGER,mapId INTEGER DEFAULT 0,dragType INTEGER DEFAULT -1,sName TEXT,unit INTEGER,"
    "timezone INTEGER,centerLat DOUBLE DEFAULT 0,centerLon DOUBLE DEFAULT 0,diffLat DOUBLE DEFAULT 0,"
    "diffLon DOUBLE DEFAULT 0,startDateTime TEXT,startTime INTEGER DEFAULT 0,strTotalTime TEXT,"
    "duration DOUBLE DEFAULT 0,distance DOUBLE DEFAULT 0,maxSpd DOUBLE DEFAULT 0,maxSpdLapNo INTEGER DEFAULT 0,"
    "laps INTEGER DEFAULT 0,bestLapNo INTEGER DEFAULT 0,strBestLapTime TEXT,bestLapTime DOUBLE DEFAULT 0,"
    "videoNum INTEGER DEFAULT 0,folderName TEXT,desc TEXT,carWeight DOUBLE DEFAULT 0,"
    "racerWeight DOUBLE DEFAULT 0,comp1 INTEGER DEFAULT 0,comp2 INTEGER DEFAULT 0,driver TEXT,"
    "minValidLapTime INTEGER DEFAULT 0,nHz INTEGER DEFAULT 10);";
