<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="mine" tilewidth="32" tileheight="32" tilecount="12" columns="12">
 <image source="mine_tiles.png" width="384" height="32"/>
 <tile id="0" type="floor"/>
 <tile id="1" type="wall"/>
 <tile id="2" type="block">
  <properties>
   <property name="durability" type="int" value="1"/>
  </properties>
 </tile>
 <tile id="3" type="block">
  <properties>
   <property name="durability" type="int" value="2"/>
  </properties>
 </tile>
 <tile id="4" type="block">
  <properties>
   <property name="durability" type="int" value="3"/>
  </properties>
 </tile>
 <tile id="5" type="block">
  <properties>
   <property name="durability" type="int" value="4"/>
  </properties>
 </tile>
 <tile id="6" type="block">
  <properties>
   <property name="durability" type="int" value="5"/>
  </properties>
 </tile>
 <tile id="7" type="block">
  <properties>
   <property name="durability" type="int" value="6"/>
  </properties>
 </tile>
 <tile id="8" type="block">
  <properties>
   <property name="durability" type="int" value="7"/>
  </properties>
 </tile>
 <tile id="9" type="block">
  <properties>
   <property name="durability" type="int" value="8"/>
  </properties>
 </tile>
 <tile id="10" type="block">
  <properties>
   <property name="durability" type="int" value="9"/>
  </properties>
 </tile>
 <tile id="11" type="block">
  <properties>
   <property name="durability" type="int" value="10"/>
  </properties>
 </tile>
</tileset>
