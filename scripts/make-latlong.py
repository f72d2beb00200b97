#!/usr/bin/env python3
"""Builds resources/latlong.dat, LUMCONF's city list.

Sources:
  * /usr/share/zoneinfo/zone1970.tab and iso3166.tab from Debian's tzdata
    (public domain): the principal place of every time zone, with its
    coordinates, and the country names;
  * the table WELL_KNOWN below: cities of North America (by state or
    province) and other large cities that have no time zone of their own,
    with coordinates from common atlases.

Each line is "City, Region, latitude, longitude" in whole degrees (rounded),
north and west positive, ended by CR LF. A value that rounds to 0 is given
as 1 or -1: the reader skips lines holding a 0, and a degree off costs
about four minutes of sun time, less than leaving London or Accra out.

    scripts/make-latlong.py [ZONEINFO_DIR] > resources/latlong.dat
"""
import math
import sys

# City, region, latitude (north +), longitude (east +), as decimal degrees.
WELL_KNOWN = [
    ("Albany", "New York", 42.65, -73.75), ("Albuquerque", "New Mexico", 35.08, -106.65),
    ("Atlanta", "Georgia", 33.75, -84.39), ("Austin", "Texas", 30.27, -97.74),
    ("Baltimore", "Maryland", 39.29, -76.61), ("Baton Rouge", "Louisiana", 30.45, -91.19),
    ("Billings", "Montana", 45.78, -108.50), ("Birmingham", "Alabama", 33.52, -86.80),
    ("Bismarck", "North Dakota", 46.81, -100.78), ("Boston", "Massachusetts", 42.36, -71.06),
    ("Buffalo", "New York", 42.89, -78.88), ("Burlington", "Vermont", 44.48, -73.21),
    ("Charleston", "South Carolina", 32.78, -79.93), ("Charleston", "West Virginia", 38.35, -81.63),
    ("Charlotte", "North Carolina", 35.23, -80.84), ("Cheyenne", "Wyoming", 41.14, -104.82),
    ("Chicago", "Illinois", 41.88, -87.63), ("Cincinnati", "Ohio", 39.10, -84.51),
    ("Cleveland", "Ohio", 41.50, -81.69), ("Columbia", "South Carolina", 34.00, -81.03),
    ("Columbus", "Ohio", 39.96, -83.00), ("Concord", "New Hampshire", 43.21, -71.54),
    ("Dallas", "Texas", 32.78, -96.80), ("Denver", "Colorado", 39.74, -104.99),
    ("Des Moines", "Iowa", 41.59, -93.62), ("Detroit", "Michigan", 42.33, -83.05),
    ("Dover", "Delaware", 39.16, -75.52), ("El Paso", "Texas", 31.76, -106.49),
    ("Fairbanks", "Alaska", 64.84, -147.72), ("Fargo", "North Dakota", 46.88, -96.79),
    ("Hartford", "Connecticut", 41.76, -72.67), ("Honolulu", "Hawaii", 21.31, -157.86),
    ("Houston", "Texas", 29.76, -95.37), ("Indianapolis", "Indiana", 39.77, -86.16),
    ("Jackson", "Mississippi", 32.30, -90.18), ("Jacksonville", "Florida", 30.33, -81.66),
    ("Kansas City", "Missouri", 39.10, -94.58), ("Las Vegas", "Nevada", 36.17, -115.14),
    ("Little Rock", "Arkansas", 34.75, -92.29), ("Los Angeles", "California", 34.05, -118.24),
    ("Louisville", "Kentucky", 38.25, -85.76), ("Memphis", "Tennessee", 35.15, -90.05),
    ("Miami", "Florida", 25.76, -80.19), ("Milwaukee", "Wisconsin", 43.04, -87.91),
    ("Minneapolis", "Minnesota", 44.98, -93.27), ("Montgomery", "Alabama", 32.37, -86.30),
    ("Montpelier", "Vermont", 44.26, -72.58), ("Nashville", "Tennessee", 36.16, -86.78),
    ("New Haven", "Connecticut", 41.31, -72.92), ("New Orleans", "Louisiana", 29.95, -90.07),
    ("New York", "New York", 40.71, -74.01), ("Newark", "New Jersey", 40.74, -74.17),
    ("Norfolk", "Virginia", 36.85, -76.29), ("Oklahoma City", "Oklahoma", 35.47, -97.52),
    ("Omaha", "Nebraska", 41.26, -95.93), ("Orlando", "Florida", 28.54, -81.38),
    ("Philadelphia", "Pennsylvania", 39.95, -75.17), ("Phoenix", "Arizona", 33.45, -112.07),
    ("Pittsburgh", "Pennsylvania", 40.44, -80.00), ("Portland", "Maine", 43.66, -70.26),
    ("Portland", "Oregon", 45.52, -122.68), ("Providence", "Rhode Island", 41.82, -71.41),
    ("Raleigh", "North Carolina", 35.78, -78.64), ("Reno", "Nevada", 39.53, -119.81),
    ("Richmond", "Virginia", 37.54, -77.44), ("Rochester", "New York", 43.16, -77.61),
    ("Sacramento", "California", 38.58, -121.49), ("Salt Lake City", "Utah", 40.76, -111.89),
    ("San Antonio", "Texas", 29.42, -98.49), ("San Diego", "California", 32.72, -117.16),
    ("San Francisco", "California", 37.77, -122.42), ("San Jose", "California", 37.34, -121.89),
    ("Santa Fe", "New Mexico", 35.69, -105.94), ("Savannah", "Georgia", 32.08, -81.09),
    ("Seattle", "Washington", 47.61, -122.33), ("Sioux Falls", "South Dakota", 43.55, -96.73),
    ("Spokane", "Washington", 47.66, -117.43), ("Springfield", "Illinois", 39.78, -89.65),
    ("St. Louis", "Missouri", 38.63, -90.20), ("Syracuse", "New York", 43.05, -76.15),
    ("Tallahassee", "Florida", 30.44, -84.28), ("Tampa", "Florida", 27.95, -82.46),
    ("Topeka", "Kansas", 39.05, -95.68), ("Tucson", "Arizona", 32.22, -110.97),
    ("Tulsa", "Oklahoma", 36.15, -95.99), ("Washington", "District of Columbia", 38.91, -77.04),
    ("Wichita", "Kansas", 37.69, -97.34), ("Wilmington", "Delaware", 39.74, -75.55),
    ("Calgary", "Alberta", 51.05, -114.07), ("Edmonton", "Alberta", 53.55, -113.49),
    ("Halifax", "Nova Scotia", 44.65, -63.58), ("Montreal", "Quebec", 45.50, -73.57),
    ("Ottawa", "Ontario", 45.42, -75.70), ("Quebec City", "Quebec", 46.81, -71.21),
    ("Regina", "Saskatchewan", 50.45, -104.61), ("Toronto", "Ontario", 43.65, -79.38),
    ("Vancouver", "British Columbia", 49.28, -123.12), ("Victoria", "British Columbia", 48.43, -123.37),
    ("Winnipeg", "Manitoba", 49.90, -97.14),
    ("Guadalajara", "Mexico", 20.67, -103.35), ("Monterrey", "Mexico", 25.69, -100.32),
    ("Rio de Janeiro", "Brazil", -22.91, -43.17), ("Brasilia", "Brazil", -15.79, -47.88),
    ("Medellin", "Colombia", 6.24, -75.58), ("Valparaiso", "Chile", -33.05, -71.62),
    ("Barcelona", "Spain", 41.39, 2.17), ("Seville", "Spain", 37.39, -5.98),
    ("Porto", "Portugal", 41.15, -8.61), ("Marseille", "France", 43.30, 5.37),
    ("Lyon", "France", 45.76, 4.84), ("Bordeaux", "France", 44.84, -0.58),
    ("Milan", "Italy", 45.46, 9.19), ("Naples", "Italy", 40.85, 14.27),
    ("Venice", "Italy", 45.44, 12.32), ("Florence", "Italy", 43.77, 11.26),
    ("Hamburg", "Germany", 53.55, 9.99), ("Munich", "Germany", 48.14, 11.58),
    ("Frankfurt", "Germany", 50.11, 8.68), ("Cologne", "Germany", 50.94, 6.96),
    ("Geneva", "Switzerland", 46.20, 6.14), ("Rotterdam", "Netherlands", 51.92, 4.48),
    ("Manchester", "United Kingdom", 53.48, -2.24), ("Edinburgh", "United Kingdom", 55.95, -3.19),
    ("Glasgow", "United Kingdom", 55.86, -4.25), ("Cardiff", "United Kingdom", 51.48, -3.18),
    ("Belfast", "United Kingdom", 54.60, -5.93), ("Cork", "Ireland", 51.90, -8.47),
    ("Gothenburg", "Sweden", 57.71, 11.97), ("Bergen", "Norway", 60.39, 5.32),
    ("Krakow", "Poland", 50.06, 19.94), ("St. Petersburg", "Russia", 59.93, 30.34),
    ("Istanbul", "Turkey", 41.01, 28.98), ("Ankara", "Turkey", 39.93, 32.86),
    ("Alexandria", "Egypt", 31.20, 29.92), ("Casablanca", "Morocco", 33.57, -7.59),
    ("Cape Town", "South Africa", -33.92, 18.42), ("Durban", "South Africa", -29.86, 31.02),
    ("Jerusalem", "Israel", 31.77, 35.21), ("Mecca", "Saudi Arabia", 21.39, 39.86),
    ("Mumbai", "India", 19.08, 72.88), ("Delhi", "India", 28.70, 77.10),
    ("Bangalore", "India", 12.97, 77.59), ("Chennai", "India", 13.08, 80.27),
    ("Osaka", "Japan", 34.69, 135.50), ("Kyoto", "Japan", 35.01, 135.77),
    ("Sapporo", "Japan", 43.06, 141.35), ("Beijing", "China", 39.90, 116.41),
    ("Guangzhou", "China", 23.13, 113.26), ("Busan", "South Korea", 35.18, 129.08),
    ("Melbourne", "Victoria", -37.81, 144.96), ("Canberra", "Australian Capital Territory", -35.28, 149.13),
    ("Auckland", "New Zealand", -36.85, 174.76), ("Wellington", "New Zealand", -41.29, 174.78),
    ("Christchurch", "New Zealand", -43.53, 172.64),
]


def whole(value):
    """Whole degrees, never 0 (see above)."""
    n = int(math.floor(abs(value) + 0.5))
    if n == 0:
        n = 1
    return n if value >= 0 else -n


def iso6709(text):
    """'+4043-07400' or '+404251-0740023' -> (lat, lon) in degrees."""
    split = max(text.rfind('+'), text.rfind('-'))
    def degrees(part, width):
        sign = -1 if part[0] == '-' else 1
        digits = part[1:]
        d = int(digits[:width])
        m = int(digits[width:width + 2])
        s = int(digits[width + 2:width + 4] or 0)
        return sign * (d + m / 60 + s / 3600)
    return degrees(text[:split], 2), degrees(text[split:], 3)


def read_tab(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            yield line.rstrip('\n').split('\t')


def main():
    zoneinfo = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/zoneinfo'
    countries = {c[0]: c[1] for c in read_tab(zoneinfo + '/iso3166.tab')}
    places = {}
    for fields in read_tab(zoneinfo + '/zone1970.tab'):
        codes, coords, zone = fields[0], fields[1], fields[2]
        city = zone.split('/')[-1].replace('_', ' ')
        region = countries.get(codes.split(',')[0], codes)
        # A country name with its own comma would shift the fields.
        region = region.split(',')[0].split(' (')[0].strip()
        lat, lon = iso6709(coords)
        places[(city, region)] = (lat, lon)
    for city, region, lat, lon in WELL_KNOWN:
        # The atlas entry names the state or province; it replaces the
        # time zone's entry for the same place.
        for key in [k for k in places if k[0] == city]:
            zlat, zlon = places[key]
            if abs(zlat - lat) < 1 and abs(zlon - lon) < 1:
                del places[key]
        places[(city, region)] = (lat, lon)

    out = sys.stdout.buffer
    out.write(b'; City, Region, latitude, longitude: whole degrees, north and west positive\r\n')
    out.write(b'; Made by scripts/make-latlong.py from tzdata zone1970.tab and well-known cities\r\n')
    for (city, region), (lat, lon) in sorted(places.items(), key=lambda p: (p[0][0].lower(), p[0][1].lower())):
        line = '%s, %s, %d, %d\r\n' % (city, region, whole(lat), whole(-lon))
        out.write(line.encode('utf-8'))


if __name__ == '__main__':
    main()
