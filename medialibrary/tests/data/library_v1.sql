-- A library database as the first schema version left it: no LOWER()
-- indexes, names spelled differently per row, hashes of the older form.
CREATE TABLE tracks (uri TEXT NOT NULL, title TEXT NOT NULL, album TEXT NOT NULL DEFAULT '',
  album_artist TEXT NOT NULL DEFAULT '', disc_number INTEGER NOT NULL DEFAULT 0,
  track_number INTEGER NOT NULL DEFAULT 0, album_length INTEGER NOT NULL DEFAULT 0,
  year INTEGER NOT NULL DEFAULT 0, lyrics TEXT NOT NULL DEFAULT '', duration INTEGER NOT NULL DEFAULT 0,
  bitrate INTEGER NOT NULL DEFAULT 0, timestamp INTEGER NOT NULL, hash TEXT NULL DEFAULT NULL,
  PRIMARY KEY (uri));
CREATE TABLE artists (uri TEXT NOT NULL REFERENCES tracks (uri), artist TEXT NOT NULL, PRIMARY KEY (uri, artist));
CREATE TABLE genres (uri TEXT NOT NULL REFERENCES tracks (uri), genre TEXT NOT NULL, PRIMARY KEY (uri, genre));
CREATE INDEX index_artists_table_uri_artist ON artists (uri, artist);
CREATE INDEX index_artists_table_uri ON artists (uri);
CREATE INDEX index_artists_table_artist ON artists (artist);
CREATE INDEX index_genres_table_uri_genre ON genres (uri, genre);
CREATE INDEX index_genres_table_uri ON genres (uri);
CREATE INDEX index_genres_table_genre ON genres (genre);
CREATE INDEX index_tracks_table_uri ON tracks (uri);
CREATE INDEX index_tracks_table_title ON tracks (title);
CREATE INDEX index_tracks_table_year ON tracks (year);
CREATE INDEX index_tracks_table_timestamp ON tracks (timestamp);
CREATE INDEX index_tracks_table_hash ON tracks (hash);

INSERT INTO tracks (uri, title, album, album_artist, disc_number, track_number, album_length, year, duration, bitrate, timestamp, hash)
VALUES ('a.mp3', 'Kestrel Road', 'Wings', 'Band', 1, 2, 10, 1999, 1000, 320, 1577836800,
  '{"id":"","uri":"a.mp3","title":"Kestrel Road","album":"Wings","albumArtist":"Band","discNumber":1,"trackNumber":2,"albumLength":10,"year":1999,"lyrics":"","duration":1000,"bitrate":320,"timestamp":"2020-01-01T00:00:00.000","artists":["Kestrel Road","KESTREL ROAD"],"genres":["Rock"]}');
INSERT INTO tracks (uri, title, timestamp, hash) VALUES ('b.mp3', 'Second', 1577836801, 'not a track');
INSERT INTO tracks (uri, title, timestamp, hash) VALUES ('c.mp3', 'Third', 1577836802, NULL);

INSERT INTO artists (uri, artist) VALUES ('a.mp3', 'Kestrel Road');
INSERT INTO artists (uri, artist) VALUES ('a.mp3', 'KESTREL ROAD');
INSERT INTO artists (uri, artist) VALUES ('b.mp3', 'kestrel road');
INSERT INTO genres (uri, genre) VALUES ('a.mp3', 'Rock');
INSERT INTO genres (uri, genre) VALUES ('b.mp3', 'ROCK');
INSERT INTO genres (uri, genre) VALUES ('b.mp3', 'rock');
INSERT INTO genres (uri, genre) VALUES ('c.mp3', 'jazz');

PRAGMA user_version = 1;
